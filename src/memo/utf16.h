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
// CR and LF each end a line; CR LF together end one line.
inline bool IsLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}
// The spaces that hang at the end of a wrapped line; a line may always break after them.
inline bool IsWrapSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}
// What separates words for word moves and word selection: a tab counts as a space here.
inline bool IsWordSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}
inline bool IsWordChar(char16_t c)
{
    return !IsWordSpace(c) && !IsLineBreak(c);
}
