#include "memo/wrap_layout.h"

#include "memo/utf16.h"

#include <algorithm>
#include <utility>

namespace {
// Appended text waits to be wrapped until this many code units have piled up.
constexpr int64_t AppendChunk = 4096;
} // namespace

WrapLayout::WrapLayout(const TextBuffer& text, WidthFunction width)
    : text_(text), measure_(std::move(width))
{
}

void WrapLayout::SetWidth(double width)
{
    width_ = width;
    Rewrap();
}

void WrapLayout::Rewrap()
{
    unwrappedFrom_ = -1;
    spaceWidth_ = measure_(u" ", 0);
    starts_.assign(1, 0);
    WrapToEnd(0);
}

int64_t WrapLayout::LineLimit(int64_t line) const
{
    Settle();
    return line + 1 < LineCount() ? starts_[size_t(line + 1)] : text_.Size();
}

int64_t WrapLayout::LineEnd(int64_t line) const
{
    int64_t end = LineLimit(line);
    const int64_t start = LineStart(line);
    if (end > start && text_.At(end - 1) == u'\n')
        --end;
    if (end > start && text_.At(end - 1) == u'\r')
        --end;
    return end;
}

int64_t WrapLayout::LineOf(int64_t pos) const
{
    Settle();
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return int64_t(it - starts_.begin()) - 1;
}

int64_t WrapLayout::WordEnd(int64_t pos, int64_t limit) const
{
    const int64_t size = std::min(text_.Size(), limit);
    while (pos < size) {
        const char16_t c = text_.At(pos);
        if (IsWrapSpace(c) || IsLineBreak(c))
            break;
        ++pos;
    }
    return pos;
}

double WrapLayout::MeasureRun(int64_t pos, int64_t end, double x) const
{
    return measure_(text_.View(pos, end - pos, scratch_), x);
}

std::pair<int64_t, double> WrapLayout::MeasureWord(int64_t pos, double x, double limitX) const
{
    int64_t end = WordEnd(pos, pos + WholeWordLimit + 1);
    if (end - pos <= WholeWordLimit)
        return {end, MeasureRun(pos, end, x)};
    // A word this long (a text pasted without spaces) is measured piece by piece, and only until
    // it is wider than the room: scanning and measuring it whole on each of its many lines would
    // cost time proportional to the square of its length. Pieces never split a surrogate pair.
    double w = 0;
    for (end = pos;;) {
        int64_t pieceEnd = WordEnd(end, end + PieceLength);
        if (pieceEnd < text_.Size() && IsSurrogatePair(text_.At(pieceEnd - 1), text_.At(pieceEnd)))
            ++pieceEnd;
        w += MeasureRun(end, pieceEnd, x + w);
        const bool wordEnds = pieceEnd == WordEnd(pieceEnd, pieceEnd + 1);
        end = pieceEnd;
        if (wordEnds || x + w > limitX)
            return {end, w};
    }
}

int64_t WrapLayout::FitChars(int64_t pos, int64_t end, double x, double limitX) const
{
    int64_t i = pos;
    while (i < end) {
        int64_t next = i + 1;
        if (next < end && IsSurrogatePair(text_.At(i), text_.At(next)))
            ++next;
        x += MeasureRun(i, next, x);
        if (x > limitX && i > pos)
            break;
        i = next;
    }
    return i;
}

int64_t WrapLayout::WrapLine(Cursor c) const
{
    const int64_t size = text_.Size();
    tail_ = c;
    while (c.pos < size) {
        tail_ = c;
        const char16_t ch = text_.At(c.pos);
        if (IsLineBreak(ch)) {
            if (ch == u'\r' && c.pos + 1 < size && text_.At(c.pos + 1) == u'\n')
                return c.pos + 2;
            return c.pos + 1;
        }
        if (IsWrapSpace(ch)) {
            // Spaces never wrap: they stay at the end of the line they follow.
            while (c.pos < size && IsWrapSpace(text_.At(c.pos))) {
                c.x += spaceWidth_;
                ++c.pos;
            }
            continue;
        }
        const auto [end, w] = MeasureWord(c.pos, c.x, width_);
        if (c.x + w <= width_) {
            c.x += w;
            c.pos = end;
            continue;
        }
        if (c.pos > c.lineStart)
            return c.pos;
        // A word wider than the whole line: as many characters as fit, at least one.
        const int64_t cut = FitChars(c.pos, end, c.x, width_);
        if (cut < end)
            return cut;
        c.x += w;
        c.pos = end;
    }
    return -1;
}

void WrapLayout::WrapToEnd(int64_t line) const
{
    starts_.resize(size_t(line + 1));
    int64_t start = starts_.back();
    for (;;) {
        const int64_t next = WrapLine({start, start, 0});
        if (next < 0)
            break;
        starts_.push_back(next);
        start = next;
    }
    tailValid_ = true;
}

void WrapLayout::Appended(int64_t oldSize)
{
    if (unwrappedFrom_ < 0)
        unwrappedFrom_ = oldSize;
    // A stream is wrapped a chunk at a time, so that little is left to wrap when it ends.
    if (text_.Size() - unwrappedFrom_ >= AppendChunk)
        WrapAppended();
}

void WrapLayout::WrapAppended() const
{
    const int64_t oldSize = std::exchange(unwrappedFrom_, -1);
    // A LF appended to a CR joins its line break: wrapped anew from the line the CR ends.
    if (oldSize > 0 && text_.At(oldSize - 1) == u'\r') {
        WrapToEnd(LineOf(oldSize - 1));
        return;
    }
    // Appending only widens the last word, so no line before the last one changes.
    if (!tailValid_ || tail_.lineStart != starts_.back() || tail_.pos > oldSize) {
        WrapToEnd(LineCount() - 1);
        return;
    }
    int64_t next = WrapLine(tail_);
    while (next >= 0) {
        starts_.push_back(next);
        next = WrapLine({next, next, 0});
    }
}

void WrapLayout::Edited(int64_t pos, int64_t removed, int64_t inserted)
{
    // The edited word may now fit on the line before the one where it starts; lines before that
    // one are decided by text the edit did not touch.
    int64_t wordStart = pos;
    while (wordStart > 0) {
        const char16_t c = text_.At(wordStart - 1);
        if (IsWrapSpace(c) || IsLineBreak(c))
            break;
        --wordStart;
    }
    const int64_t first = std::max<int64_t>(0, LineOf(wordStart) - 1);
    const int64_t delta = inserted - removed;
    const int64_t oldEditEnd = pos + removed;
    const int64_t newEditEnd = pos + inserted;

    // Old line starts at or after the edit's end begin the same text; once the new wrap reaches
    // one of them, the rest of the old wrap holds, shifted by delta.
    const auto oldTail = std::lower_bound(starts_.begin() + first + 1, starts_.end(), oldEditEnd);
    std::vector<int64_t> fresh;
    int64_t start = starts_[size_t(first)];
    auto reuse = starts_.end();
    for (;;) {
        const int64_t next = WrapLine({start, start, 0});
        if (next < 0)
            break;
        if (next >= newEditEnd) {
            reuse = std::lower_bound(oldTail, starts_.end(), next - delta);
            if (reuse != starts_.end() && *reuse == next - delta)
                break;
            reuse = starts_.end();
        }
        fresh.push_back(next);
        start = next;
    }
    tailValid_ = reuse == starts_.end();
    std::vector<int64_t> kept(reuse, starts_.end());
    starts_.resize(size_t(first + 1));
    starts_.insert(starts_.end(), fresh.begin(), fresh.end());
    for (int64_t s : kept)
        starts_.push_back(s + delta);
}
