#include "memo/caret_moves.h"

#include "memo/text_segmentation.h"
#include "memo/utf16.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
bool IsCrLf(const TextBuffer& text, int64_t pos)
{
    return pos > 0 && pos < text.Size() && text.At(pos - 1) == u'\r' && text.At(pos) == u'\n';
}

bool IsClusterBoundary(const TextBuffer& text, int64_t pos)
{
    return pos <= 0 || pos >= text.Size() ||
           NextGraphemeBoundary(text, PreviousGraphemeBoundary(text, pos)) == pos;
}

// Word edges found by spaces may fall inside a cluster (a mark on a space): moved out of it.
int64_t ClusterAtOrBefore(const TextBuffer& text, int64_t pos)
{
    return IsClusterBoundary(text, pos) ? pos : PreviousGraphemeBoundary(text, pos);
}

int64_t ClusterAtOrAfter(const TextBuffer& text, int64_t pos)
{
    return IsClusterBoundary(text, pos) ? pos : NextGraphemeBoundary(text, pos);
}
} // namespace

int64_t CharLeft(const TextBuffer& text, int64_t pos)
{
    return PreviousGraphemeBoundary(text, pos);
}

int64_t CharRight(const TextBuffer& text, int64_t pos)
{
    return NextGraphemeBoundary(text, pos);
}

int64_t CodePointLeft(const TextBuffer& text, int64_t pos)
{
    if (pos <= 0)
        return 0;
    --pos;
    if (pos > 0 && (IsSurrogatePair(text.At(pos - 1), text.At(pos)) || IsCrLf(text, pos)))
        --pos;
    return pos;
}

// As in a stock text edit, a line's start is a stop of its own, before the spaces it starts with.
int64_t WordRight(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (pos < size && IsLineBreak(text.At(pos)))
        return CharRight(text, pos);
    while (pos < size && IsWordChar(text.At(pos)))
        ++pos;
    while (pos < size && IsWordSpace(text.At(pos)))
        ++pos;
    return ClusterAtOrAfter(text, pos);
}

int64_t WordLeft(const TextBuffer& text, int64_t pos)
{
    const int64_t from = pos;
    while (pos > 0 && IsWordSpace(text.At(pos - 1)))
        --pos;
    if (pos > 0 && IsLineBreak(text.At(pos - 1)))
        return pos < from ? pos : CharLeft(text, pos);
    while (pos > 0 && IsWordChar(text.At(pos - 1)))
        --pos;
    return ClusterAtOrBefore(text, pos);
}

TextSpan WordAt(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (size == 0)
        return {0, 0};
    if (pos < size && IsLineBreak(text.At(pos))) {
        if (IsCrLf(text, pos))
            return {pos - 1, pos + 1};
        return {pos, IsCrLf(text, pos + 1) ? pos + 2 : pos + 1};
    }
    // As a stock text edit selects the word under the caret: the word that pos is in or starts,
    // else the one that ends before the spaces at pos; none after spaces that end a line.
    const bool lineEnd = pos == size || IsLineBreak(text.At(pos));
    if (lineEnd && pos > 0 && IsWordSpace(text.At(pos - 1)))
        return {pos, pos};
    int64_t from = lineEnd ? pos : pos + 1;
    while (from > 0 && IsWordSpace(text.At(from - 1)))
        --from;
    while (from > 0 && IsWordChar(text.At(from - 1)))
        --from;
    int64_t to = from;
    while (to < size && IsWordChar(text.At(to)))
        ++to;
    return {ClusterAtOrBefore(text, from), ClusterAtOrAfter(text, to)};
}

int64_t NearestCaretStop(const TextBuffer& text, int64_t pos)
{
    if (IsClusterBoundary(text, pos))
        return std::clamp<int64_t>(pos, 0, text.Size());
    const int64_t before = PreviousGraphemeBoundary(text, pos);
    const int64_t after = NextGraphemeBoundary(text, pos);
    return pos - before <= after - pos ? before : after;
}

namespace {
// Where an empty last line begins: at the end of an empty text or of one that ends a line.
bool EmptyLastLine(const TextBuffer& text, int64_t pos)
{
    return pos >= text.Size() && (pos == 0 || IsLineBreak(text.At(pos - 1)));
}
} // namespace

TextSpan CharacterAt(const TextBuffer& text, int64_t pos)
{
    if (pos >= text.Size())
        return {text.Size(), text.Size()};
    const int64_t from = ClusterAtOrBefore(text, pos);
    return {from, NextGraphemeBoundary(text, from)};
}

TextSpan WordUnitAt(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (EmptyLastLine(text, pos))
        return {size, size};
    // The unit ends where a word move to the right from pos stops and begins where a word move to
    // the left from there stops: pos lies between the two.
    const int64_t to = pos < size ? WordRight(text, pos) : size;
    return {std::min(WordLeft(text, to), pos), to};
}

TextSpan ParagraphAt(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (EmptyLastLine(text, pos))
        return {size, size};
    pos = std::min(pos, size - 1);
    // The LF of a CR LF belongs to the line the CR ends.
    if (IsCrLf(text, pos))
        --pos;
    int64_t from = pos;
    while (from > 0 && !IsLineBreak(text.At(from - 1)))
        --from;
    int64_t to = pos;
    while (to < size && !IsLineBreak(text.At(to)))
        ++to;
    if (to < size)
        to = IsCrLf(text, to + 1) ? to + 2 : to + 1;
    return {from, to};
}

TextSpan SentenceAt(const TextBuffer& text, int64_t pos)
{
    const TextSpan paragraph = ParagraphAt(text, pos);
    if (paragraph.from == paragraph.to)
        return paragraph;
    std::u16string scratch;
    std::vector<uint8_t> boundaries;
    FindSentenceBoundaries(text.View(paragraph.from, paragraph.to - paragraph.from, scratch),
                           boundaries);
    // At the text's end, the paragraph's last sentence.
    const int64_t at = std::min(pos, paragraph.to - 1) - paragraph.from;
    int64_t from = at, to = at + 1;
    while (!boundaries[size_t(from)])
        --from;
    while (!boundaries[size_t(to)])
        ++to;
    return {paragraph.from + from, paragraph.from + to};
}
