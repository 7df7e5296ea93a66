#include "memo/caret_moves.h"

#include "memo/utf16.h"

int64_t CharLeft(const TextBuffer& text, int64_t pos)
{
    if (pos <= 0)
        return 0;
    --pos;
    if (pos > 0 && IsSurrogatePair(text.At(pos - 1), text.At(pos)))
        --pos;
    else if (pos > 0 && text.At(pos) == u'\n' && text.At(pos - 1) == u'\r')
        --pos;
    return pos;
}

int64_t CharRight(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (pos >= size)
        return size;
    const char16_t c = text.At(pos++);
    if (pos < size && (IsSurrogatePair(c, text.At(pos)) || (c == u'\r' && text.At(pos) == u'\n')))
        ++pos;
    return pos;
}

int64_t WordRight(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (pos < size && IsLineBreak(text.At(pos)))
        pos = CharRight(text, pos);
    else
        while (pos < size && IsWordChar(text.At(pos)))
            ++pos;
    while (pos < size && IsWordSpace(text.At(pos)))
        ++pos;
    return pos;
}

int64_t WordLeft(const TextBuffer& text, int64_t pos)
{
    while (pos > 0 && IsWordSpace(text.At(pos - 1)))
        --pos;
    if (pos > 0 && IsLineBreak(text.At(pos - 1)))
        return CharLeft(text, pos);
    while (pos > 0 && IsWordChar(text.At(pos - 1)))
        --pos;
    return pos;
}

TextSpan WordAt(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (size == 0)
        return {0, 0};
    const int64_t probe = pos < size ? pos : pos - 1;
    const char16_t c = text.At(probe);
    auto same = [c](char16_t d) {
        return IsWordChar(c) ? IsWordChar(d) : IsWordSpace(c) ? IsWordSpace(d) : d == c;
    };
    int64_t from = probe, to = probe + 1;
    if (!IsLineBreak(c)) {
        while (from > 0 && same(text.At(from - 1)))
            --from;
        while (to < size && same(text.At(to)))
            ++to;
    }
    return {from, to};
}
