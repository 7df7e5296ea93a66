#pragma once

// Character classes of the control's UTF-16 text, shared by the wrap and by caret moves.

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}
// A surrogate pair, which is one character.
inline bool IsSurrogatePair(char16_t high, char16_t low)
{
    return IsHighSurrogate(high) && IsLowSurrogate(low);
}
// A regional indicator, one half of a flag: they pair up counting from the start of their run.
inline bool IsRegionalIndicator(char16_t high, char16_t low)
{
    return high == 0xD83C && low >= 0xDDE6 && low <= 0xDDFF;
}
// CR and LF each end a line and its paragraph; CR LF together end one line. So does U+2029
// PARAGRAPH SEPARATOR.
inline bool IsLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}
// U+2028 LINE SEPARATOR ends a shown line inside its paragraph, whose direction goes on after it.
inline bool IsLineSeparator(char16_t c)
{
    return c == u'\u2028';
}
// What a shown line ends with, before the next one.
inline bool EndsLine(char16_t c)
{
    return IsLineBreak(c) || IsLineSeparator(c);
}
// The spaces that hang at the end of a wrapped line; a line may always break after them.
inline bool IsWrapSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}
// What separates words for word moves and word selection: a tab counts as a space here, and so
// does a line separator, which a stock text edit moves over as over a space.
inline bool IsWordSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || IsLineSeparator(c);
}
inline bool IsWordChar(char16_t c)
{
    return !IsWordSpace(c) && !IsLineBreak(c);
}
