#include "memo/wrap_layout.h"

#include "memo/utf16.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {
// Appended text waits to be wrapped until this many code units have piled up.
constexpr int64_t AppendChunk = 4096;
// How much of a word cut by the line before a cut is measured after.
constexpr int64_t FitContext = 8;
// How much text the rules are asked about at once, besides its context.
constexpr int64_t BoundaryChunk = 256;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiAlnum(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
} // namespace

WrapLayout::WrapLayout(const TextBuffer& text, WidthFunction width, BoundaryFunction lineBreaks,
                       BoundaryFunction graphemes)
    : text_(text), measure_(std::move(width)), lineBreaks_(std::move(lineBreaks)),
      graphemes_(std::move(graphemes))
{
}

void WrapLayout::SetFitting(FitFunction fit, OverhangFunction overhang)
{
    fit_ = std::move(fit);
    overhang_ = std::move(overhang);
}

void WrapLayout::SetWidth(double width)
{
    width_ = width;
    Rewrap();
}

void WrapLayout::Rewrap()
{
    unwrappedFrom_ = -1;
    pending_.clear();
    knownSize_ = text_.Size();
    ForgetBoundaries();
    spaceWidth_ = measure_(u" ", 0);
    starts_.assign(1, 0);
    WrapToEnd(0);
}

int64_t WrapLayout::LineLimit(int64_t line) const
{
    Settle();
    return NextStart(Wrapped(line));
}

int64_t WrapLayout::LineEnd(int64_t line) const
{
    Settle();
    line = Wrapped(line);
    int64_t end = NextStart(line);
    const int64_t start = starts_[size_t(line)];
    if (end > start && EndsLine(text_.At(end - 1))) {
        --end;
        if (text_.At(end) == u'\n' && end > start && text_.At(end - 1) == u'\r')
            --end;
    }
    return end;
}

int64_t WrapLayout::LineOf(int64_t pos) const
{
    Settle();
    // Until no pending text holds pos.
    while (WrapPendingAt(pos)) {
    }
    return LineHolding(pos);
}

int64_t WrapLayout::LineHolding(int64_t pos) const
{
    assert(pos >= 0 && pos <= text_.Size());
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return int64_t(it - starts_.begin()) - 1;
}

void WrapLayout::ForgetBoundaries() const
{
    breakWindow_.validTo = 0;
    clusterWindow_.validTo = 0;
    flagRun_ = {};
}

void WrapLayout::CheckStarts([[maybe_unused]] int64_t from, [[maybe_unused]] int64_t to) const
{
#ifndef NDEBUG
    assert(starts_.front() == 0);
    to = std::min(to, int64_t(starts_.size()));
    for (int64_t i = std::max<int64_t>(from, 1); i < to; ++i)
        assert(starts_[size_t(i)] > starts_[size_t(i - 1)] && starts_[size_t(i)] <= text_.Size());
#endif
}

void WrapLayout::CheckPending() const
{
#ifndef NDEBUG
    int64_t last = -1;
    for (const Pending& p : pending_) {
        assert(p.from >= last && p.from < p.to && p.to <= text_.Size());
        assert(std::binary_search(starts_.begin(), starts_.end(), p.from));
        assert(p.to == text_.Size() || std::binary_search(starts_.begin(), starts_.end(), p.to));
        assert(IsParagraphStart(p.to) || p.to == text_.Size());
        last = p.to;
    }
#endif
}

bool WrapLayout::IsContextStart(int64_t pos) const
{
    if (pos <= 0 || pos >= text_.Size())
        return true;
    const char16_t before = text_.At(pos - 1), at = text_.At(pos);
    return EndsLine(before) || EndsLine(at) || (IsWrapSpace(before) && !IsWrapSpace(at));
}

int64_t WrapLayout::ContextStartBefore(int64_t pos) const
{
    for (int64_t p = pos; p >= std::max<int64_t>(0, pos - ContextLimit); --p)
        if (IsContextStart(p))
            return p;
    return -1;
}

int64_t WrapLayout::ContextStartAfter(int64_t pos) const
{
    for (int64_t p = pos; p <= std::min(text_.Size(), pos + ContextLimit); ++p)
        if (IsContextStart(p))
            return p;
    return -1;
}

bool WrapLayout::IsBoundary(BoundaryWindow& window, const BoundaryFunction& rule, int64_t pos) const
{
    assert(pos > 0 && pos < text_.Size());
    if (pos <= window.validFrom || pos >= window.validTo) {
        // The rules look back across spaces at the word before (a number goes on after them),
        // so the window takes in that word too, and the unit before it (a number at the start
        // of a text breaks otherwise).
        const int64_t start = ContextStartBefore(pos - 1);
        const int64_t before = start > 0 ? ContextStartBefore(start - 1) : start;
        int64_t from = std::max<int64_t>(0, (before < 0 ? start : before) - 1);
        int64_t validFrom = start;
        if (start < 0) {
            from = std::max<int64_t>(0, pos - 2 * ContextMargin);
            validFrom = from == 0 ? 0 : from + ContextMargin;
            from = FlagPairStart(from);
        }
        const int64_t size = text_.Size();
        int64_t to = ContextStartAfter(std::min(size, pos + BoundaryChunk));
        int64_t validTo = to;
        if (to < 0) {
            to = std::min(size, pos + BoundaryChunk + 2 * ContextMargin);
            validTo = to == size ? size : to - ContextMargin;
        }
        rule(text_.View(from, to - from, scratch_), window.flags);
        assert(window.flags.size() == size_t(to - from + 1));
        window.from = from;
        window.validFrom = validFrom;
        window.validTo = validTo;
    }
    return window.flags[size_t(pos - window.from)] != 0;
}

bool WrapLayout::IsFlagHalf(int64_t pos) const
{
    return pos >= 0 && pos + 1 < text_.Size() &&
           IsRegionalIndicator(text_.At(pos), text_.At(pos + 1));
}

int64_t WrapLayout::FlagPairStart(int64_t pos) const
{
    if (pos > 0 && IsSurrogatePair(text_.At(pos - 1), text_.At(pos)))
        --pos;
    if (!IsFlagHalf(pos))
        return pos;
    // The run's start, found once as the wrap goes through the run: from the run found last
    // time when pos lies in it or it reaches on to pos.
    int64_t start = pos;
    if (flagRun_.start >= 0 && flagRun_.start <= pos && pos < flagRun_.to)
        start = flagRun_.start;
    else
        while (IsFlagHalf(start - 2)) {
            if (start == flagRun_.to && flagRun_.start >= 0) {
                start = flagRun_.start;
                break;
            }
            start -= 2;
        }
    flagRun_ = {start, pos + 2};
    return pos - (pos - start) % 4;
}

// ASCII letters and digits, with '.' or ',' between digits and '-' or '+' before a digit (a
// number's sign or exponent): the line-breaking rules allow no break inside such a word. After
// spaces a line may always break. Scanned over one view of the text, since the print's long
// texts are wrapped here word by word.
WrapLayout::Stop WrapLayout::PlainStop(int64_t pos, int64_t limit) const
{
    const int64_t size = text_.Size();
    assert(pos >= 0 && pos < limit && limit <= size);
    // One unit past the limit, to see the digit after a sign there.
    const std::u16string_view t = text_.View(pos, std::min(size, limit + 1) - pos, plainScratch_);
    const size_t n = size_t(limit - pos);
    const bool afterSpace = pos > 0 && IsWrapSpace(text_.At(pos - 1));
    // Spaces start a segment only at a line's start.
    if (IsWrapSpace(t[0]) && pos > 0 && !EndsLine(text_.At(pos - 1)))
        return {-1, false};
    const auto digitAfter = [&t](size_t k) { return k + 1 < t.size() && IsDigit(t[k + 1]); };
    size_t k = 0;
    for (; k < n; ++k) {
        const char16_t c = t[k];
        if (IsAsciiAlnum(c))
            continue;
        if (IsWrapSpace(c) || EndsLine(c))
            break;
        // A decimal separator between digits in a word after a space; the rules as Qt has them
        // break after it in a number that begins a text, or follows a line break or letters.
        const bool separator =
            (c == u'.' || c == u',') && k > 0 && IsDigit(t[k - 1]) && digitAfter(k) && afterSpace;
        const bool sign =
            (c == u'-' || c == u'+') && digitAfter(k) && (k == 0 || IsAsciiAlnum(t[k - 1]));
        if (!separator && !sign)
            return {-1, false};
    }
    while (k < n && IsWrapSpace(t[k]))
        ++k;
    const int64_t i = pos + int64_t(k);
    if (i >= size)
        return {size, true};
    if (EndsLine(t[k]))
        return {i, true};
    if (i < limit)
        return {i, true};
    // At the limit: a line may break after spaces there, and never inside a word that goes on
    // with a letter or a digit or with more spaces; what else follows, the rules decide.
    if (IsWrapSpace(t[k - 1]) != IsWrapSpace(t[k]))
        return {limit, IsWrapSpace(t[k - 1])};
    return {IsAsciiAlnum(t[k]) || IsWrapSpace(t[k]) ? limit : -1, false};
}

WrapLayout::Stop WrapLayout::NextStop(int64_t pos, int64_t limit) const
{
    const int64_t size = text_.Size();
    assert(pos >= 0 && pos < size);
    limit = std::min(limit, size);
    if (const Stop plain = PlainStop(pos, limit); plain.pos >= 0)
        return plain;
    for (int64_t i = pos + 1; i < limit; ++i)
        if (EndsLine(text_.At(i)) || IsBoundary(breakWindow_, lineBreaks_, i))
            return {i, true};
    // A break at the limit itself ends a piece there.
    const bool broke =
        limit == size || EndsLine(text_.At(limit)) || IsBoundary(breakWindow_, lineBreaks_, limit);
    return {limit, broke};
}

double WrapLayout::MeasureRun(int64_t pos, int64_t end, double x) const
{
    return measure_(text_.View(pos, end - pos, scratch_), x);
}

WrapLayout::Segment WrapLayout::MeasureSegment(int64_t pos, double x, double limitX) const
{
    const auto contentEnd = [this](int64_t from, int64_t end) {
        while (end > from && IsWrapSpace(text_.At(end - 1)))
            --end;
        return end;
    };
    const Stop stop = NextStop(pos, pos + WholeWordLimit + 1);
    if (stop.broke) {
        const int64_t content = contentEnd(pos, stop.pos);
        return {content, stop.pos, MeasureRun(pos, content, x)};
    }
    // A segment this long (a text pasted without spaces) is measured piece by piece, and only
    // until it is wider than the room: scanning and measuring it whole on each of its many lines
    // would cost time proportional to the square of its length. Pieces end between clusters: one
    // that a cluster crosses goes on to the cluster's end, or to a break inside it or at it.
    double w = 0;
    for (int64_t end = pos;;) {
        Stop piece = NextStop(end, end + PieceLength);
        if (!piece.broke) {
            const int64_t clusterEnd = NextCluster(piece.pos - 1);
            if (clusterEnd > piece.pos)
                piece = NextStop(piece.pos, clusterEnd);
        }
        if (piece.broke) {
            const int64_t content = contentEnd(end, piece.pos);
            return {content, piece.pos, w + MeasureRun(end, content, x + w)};
        }
        w += MeasureRun(end, piece.pos, x + w);
        end = piece.pos;
        // Spaces here end the segment: they hang, so it is measured on to its break.
        if (x + w > limitX && !IsWrapSpace(text_.At(end)))
            return {end, end, w};
    }
}

int64_t WrapLayout::NextCluster(int64_t pos) const
{
    const int64_t size = text_.Size();
    if (pos + 1 >= size)
        return size;
    const char16_t c = text_.At(pos), next = text_.At(pos + 1);
    if (c < 0x80 && next < 0x80 && !(c == u'\r' && next == u'\n'))
        return pos + 1;
    for (int64_t i = pos + 1; i < size; ++i)
        if (IsBoundary(clusterWindow_, graphemes_, i))
            return i;
    return size;
}

double WrapLayout::Overhang(int64_t pos, int64_t end) const
{
    return overhang_ && end > pos ? overhang_(text_.View(pos, end - pos, scratch_)) : 0;
}

int64_t WrapLayout::FitClusters(int64_t pos, int64_t end, double x, double limitX) const
{
    if (fit_) {
        // The letters before pos in its word, if the line before cut it, join those after.
        int64_t from = pos;
        while (from > std::max<int64_t>(0, pos - FitContext) && !IsWrapSpace(text_.At(from - 1)) &&
               !EndsLine(text_.At(from - 1)))
            --from;
        if (from < pos && IsLowSurrogate(text_.At(from)))
            ++from;
        const std::u16string_view run = text_.View(from, end - from, scratch_);
        const int64_t limit = pos + fit_(run, size_t(pos - from), x, limitX);
        // The last cluster boundary there or before it, after at least one cluster.
        int64_t cut = NextCluster(pos);
        for (int64_t next; cut < end && (next = NextCluster(cut)) <= limit;)
            cut = next;
        return std::min(cut, end);
    }
    int64_t i = pos;
    while (i < end) {
        const int64_t next = NextCluster(i);
        x += MeasureRun(i, next, x);
        if (x + Overhang(i, next) > limitX && i > pos)
            break;
        i = next;
    }
    return i;
}

double WrapLayout::HangingWidth(const Segment& s, double x) const
{
    for (int64_t i = s.contentEnd; i < s.end; ++i)
        if (text_.At(i) != u' ')
            return MeasureRun(s.contentEnd, s.end, x);
    return double(s.end - s.contentEnd) * spaceWidth_;
}

int64_t WrapLayout::WrapLine(Cursor c) const
{
    const int64_t size = text_.Size();
    tail_ = c;
    while (c.pos < size) {
        tail_ = c;
        const char16_t ch = text_.At(c.pos);
        if (EndsLine(ch)) {
            if (ch == u'\r' && c.pos + 1 < size && text_.At(c.pos + 1) == u'\n')
                return c.pos + 2;
            return c.pos + 1;
        }
        const Segment s = MeasureSegment(c.pos, c.x, width_);
        // Spaces never wrap: they stay at the end of the line they follow.
        const double spaces = HangingWidth(s, c.x + s.width);
        // The ink past a run's end must fit too, but for the line's first run, which a line
        // takes whole if its advances fit.
        const double end = c.x + s.width;
        if (end <= width_ &&
            (c.pos == c.lineStart || end + Overhang(c.pos, s.contentEnd) <= width_)) {
            c.x += s.width + spaces;
            c.pos = s.end;
            continue;
        }
        if (c.pos > c.lineStart)
            return c.pos;
        // A segment wider than the whole line: as many clusters as fit, at least one.
        const int64_t cut = FitClusters(c.pos, s.contentEnd, c.x, width_);
        if (cut < s.contentEnd)
            return cut;
        c.x += s.width + spaces;
        c.pos = s.end;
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
    CheckStarts(line, INT64_MAX);
}

// --- pending text ---

bool WrapLayout::IsParagraphStart(int64_t pos) const
{
    if (pos == 0)
        return true;
    const char16_t before = text_.At(pos - 1);
    return IsLineBreak(before) &&
           !(before == u'\r' && pos < text_.Size() && text_.At(pos) == u'\n');
}

int64_t WrapLayout::ParagraphStartBefore(int64_t pos, int64_t floor) const
{
    while (pos > floor && !IsParagraphStart(pos))
        --pos;
    return pos;
}

int64_t WrapLayout::ParagraphStartAfter(int64_t pos) const
{
    constexpr int64_t Chunk = 65536;
    const int64_t size = text_.Size();
    for (int64_t from = pos; from < size; from += Chunk) {
        const std::u16string_view t = text_.View(from, std::min(Chunk, size - from), scratch_);
        const auto it = std::find_if(t.begin(), t.end(), IsLineBreak);
        if (it == t.end())
            continue;
        const int64_t b = from + (it - t.begin());
        return b + 1 < size && *it == u'\r' && text_.At(b + 1) == u'\n' ? b + 2 : b + 1;
    }
    return size;
}

int64_t WrapLayout::LastSpanFrom(int64_t pos) const
{
    const auto after = std::upper_bound(pending_.begin(), pending_.end(), pos,
                                        [](int64_t p, const Pending& s) { return p < s.from; });
    return int64_t(after - pending_.begin()) - 1;
}

int64_t WrapLayout::PendingAt(int64_t pos) const
{
    const int64_t index = LastSpanFrom(pos);
    if (index < 0)
        return -1;
    const Pending& span = pending_[size_t(index)];
    // The text's end lies on the span's last line, unless a line break ends the text.
    const bool holds = pos < span.to || (pos == span.to && span.to == text_.Size() &&
                                         !(pos > 0 && IsParagraphStart(pos)));
    return holds ? index : -1;
}

bool WrapLayout::InsidePending(int64_t pos) const
{
    const int64_t index = LastSpanFrom(pos);
    return index >= 0 && pos > pending_[size_t(index)].from && pos < pending_[size_t(index)].to;
}

bool WrapLayout::WrapPendingAt(int64_t pos) const
{
    const int64_t span = PendingAt(pos);
    if (span < 0)
        return false;
    WrapPendingFrom(size_t(span), ParagraphStartBefore(pos, pending_[size_t(span)].from), pos);
    return true;
}

int64_t WrapLayout::WrapPendingLine(int64_t line) const
{
    while (WrapPendingAt(starts_[size_t(line)]))
        line = std::min(line, int64_t(starts_.size()) - 1);
    return line;
}

void WrapLayout::WrapPendingFrom(size_t spanIndex, int64_t q, int64_t target) const
{
    const Pending span = pending_[spanIndex];
    assert(q >= span.from && q < std::max<int64_t>(span.to, 1) && target >= q);
    const auto qAt = std::lower_bound(starts_.begin(), starts_.end(), q);
    assert(qAt != starts_.end() && *qAt == q);
    std::vector<int64_t> fresh;
    int64_t end = span.to;
    for (int64_t start = q;;) {
        const int64_t next = WrapLine({start, start, 0});
        if (next < 0 || next >= span.to) {
            // After a line break at the text's end, an empty line.
            if (next == text_.Size())
                fresh.push_back(next);
            break;
        }
        if (next > target) {
            end = next;
            fresh.push_back(next);
            break;
        }
        fresh.push_back(next);
        start = next;
    }
    // The estimates in (q, end) give way to the lines wrapped; end is a line start now.
    const auto lo = qAt + 1;
    const auto hi = std::lower_bound(lo, starts_.end(), end);
    const int64_t firstShifted = hi - starts_.begin();
    const int64_t removed = hi - lo;
    // The line start at end stays where it was, if it was one.
    assert(end == span.to ? end == text_.Size() || (hi != starts_.end() && *hi == end)
                          : !fresh.empty() && fresh.back() == end);
    if (hi != starts_.end() && *hi == end && !fresh.empty() && fresh.back() == end)
        fresh.pop_back();
    const auto at = starts_.erase(lo, hi);
    starts_.insert(at, fresh.begin(), fresh.end());
    std::vector<Pending> rest;
    if (q > span.from)
        rest.push_back({span.from, q});
    if (end < span.to)
        rest.push_back({end, span.to});
    pending_.erase(pending_.begin() + int64_t(spanIndex));
    pending_.insert(pending_.begin() + int64_t(spanIndex), rest.begin(), rest.end());
    const int64_t delta = int64_t(fresh.size()) - removed;
    if (delta != 0 && shifted_)
        shifted_(firstShifted, delta);
    CheckStarts(firstShifted - removed - 1, firstShifted + delta + 1);
    CheckPending();
}

bool WrapLayout::WrapPending(int64_t units)
{
    if (pending_.empty())
        return false;
    const Pending span = pending_.front();
    WrapPendingFrom(0, span.from, std::min(span.from + units, std::max<int64_t>(0, span.to - 1)));
    return !pending_.empty();
}

void WrapLayout::WrapLines(int64_t from, int64_t to) const
{
    Settle();
    for (int64_t line = std::max<int64_t>(0, from);
         line < std::min(to, int64_t(starts_.size())) && !pending_.empty(); ++line)
        line = Wrapped(line);
}

// --- appends ---

void WrapLayout::Appended(int64_t oldSize)
{
    assert(oldSize == knownSize_ && oldSize <= text_.Size());
    knownSize_ = text_.Size();
    ForgetBoundaries();
    // Text pending at the end is wrapped with what follows it.
    if (!pending_.empty() && pending_.back().to == oldSize) {
        const int64_t from = pending_.back().from;
        pending_.pop_back();
        unwrappedFrom_ = -1;
        WrapToEnd(std::lower_bound(starts_.begin(), starts_.end(), from) - starts_.begin());
        return;
    }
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
        WrapToEnd(LineHolding(oldSize - 1));
        return;
    }
    // The breaks and clusters of the last word may change with what follows it (Thai words,
    // combining marks); those before it may not. When the wrap's tail lies in that word, it is
    // wrapped anew from the line before, which it may now fit on.
    int64_t wordStart = ContextStartBefore(oldSize);
    if (wordStart < 0)
        wordStart = std::max<int64_t>(0, oldSize - ContextLimit);
    if (!tailValid_ || tail_.lineStart != starts_.back() || tail_.pos > wordStart) {
        // From the line before, unless a paragraph starts here (the line before may be pending).
        int64_t line = LineHolding(wordStart);
        if (line > 0 && !IsParagraphStart(starts_[size_t(line)]))
            --line;
        WrapToEnd(line);
        return;
    }
    const int64_t line = int64_t(starts_.size()) - 1;
    int64_t next = WrapLine(tail_);
    while (next >= 0) {
        starts_.push_back(next);
        next = WrapLine({next, next, 0});
    }
    CheckStarts(line, INT64_MAX);
}

// --- edits ---

WrapLayout::Change WrapLayout::Edited(int64_t pos, int64_t removed, int64_t inserted)
{
    // The wrap describes the text before this edit, so appends must be wrapped first: wrapping
    // them now would read the edited text.
    assert(unwrappedFrom_ < 0);
    assert(pos >= 0 && removed >= 0 && inserted >= 0 && pos + removed <= knownSize_);
    assert(knownSize_ - removed + inserted == text_.Size());
    knownSize_ = text_.Size();
    ForgetBoundaries();
    const int64_t first = FirstEditedLine(pos);
    const Edit edit{pos, pos + removed, pos + inserted};
    // Old line starts at or after the edit's end begin the same text as before it.
    const StartIt oldTail =
        std::lower_bound(starts_.begin() + first + 1, starts_.end(), edit.oldEnd);
    const EditWrap wrap = WrapEdited(first, edit, oldTail);
    tailValid_ = wrap.reachedEnd;
    MergePending(starts_[size_t(first)], wrap, edit.Delta());
    return SpliceStarts(first, wrap, oldTail, edit.Delta());
}

int64_t WrapLayout::FirstEditedLine(int64_t pos) const
{
    // The edited word may now fit on the line before the one where it starts; lines before that
    // one are decided by text the edit did not touch.
    // (A context start at pos itself may be new, made by the edited text.)
    int64_t wordStart = ContextStartBefore(std::max<int64_t>(0, pos - 1));
    if (wordStart < 0)
        wordStart = std::max<int64_t>(0, pos - ContextLimit);
    int64_t first = std::max<int64_t>(0, LineHolding(wordStart) - 1);
    // The wrap goes on from an exact line start: in pending text, its paragraph's or the span's.
    if (const int64_t span = PendingAt(starts_[size_t(first)]);
        InsidePending(starts_[size_t(first)])) {
        const int64_t q = ParagraphStartBefore(starts_[size_t(first)], pending_[size_t(span)].from);
        first = std::lower_bound(starts_.begin(), starts_.end(), q) - starts_.begin();
    }
    return first;
}

int64_t WrapLayout::SettledAfter(int64_t end) const
{
    // Breaks after the second word start after the edit are decided by text after the edit: the
    // rules look back over one word, and a word start whose units on both sides lie after the
    // edit was one in the old text too.
    int64_t settled = end;
    for (int word = 0; word < 2; ++word) {
        const int64_t next = ContextStartAfter(settled + 1);
        settled = next < 0 ? settled + ContextLimit : next;
    }
    return settled;
}

void WrapLayout::EstimateStarts(int64_t from, int64_t to, const Edit& edit, int64_t lineLength,
                                StartIt oldTail, std::vector<int64_t>& out) const
{
    const int64_t delta = edit.Delta();
    const int64_t size = text_.Size();
    for (int64_t p = from; p < std::min(to, edit.newEnd);) {
        const int64_t paragraphEnd = std::min(ParagraphStartAfter(p), std::min(to, edit.newEnd));
        for (int64_t e = p + lineLength; e < paragraphEnd; e += lineLength)
            out.push_back(e);
        if (paragraphEnd < to && IsParagraphStart(paragraphEnd))
            out.push_back(paragraphEnd);
        p = paragraphEnd;
    }
    const int64_t after = std::max(from + 1, edit.newEnd);
    for (auto it = std::lower_bound(oldTail, starts_.cend(), after - delta);
         it != starts_.cend() && *it + delta < to; ++it)
        if (out.empty() || *it + delta > out.back())
            out.push_back(*it + delta);
    if (to == size && size > 0 && IsParagraphStart(size) && out.back() < size)
        out.push_back(size);
}

WrapLayout::EditWrap WrapLayout::WrapEdited(int64_t first, const Edit& edit, StartIt oldTail) const
{
    const int64_t firstStart = starts_[size_t(first)];
    const int64_t delta = edit.Delta();
    const int64_t size = text_.Size();
    const int64_t settled = SettledAfter(edit.newEnd);
    // Once the new wrap reaches an old line start past the settled point, and it is no estimate,
    // the rest of the old wrap holds, shifted by delta.
    const auto isOldStart = [&](int64_t old) {
        const auto it = std::lower_bound(oldTail, starts_.cend(), old);
        return it != starts_.cend() && *it == old && !InsidePending(old);
    };

    EditWrap wrap;
    bool jumped = false;
    int64_t linesPastEdit = 0;
    for (int64_t start = firstStart;;) {
        const int64_t next = WrapLine({start, start, 0});
        if (next < 0) {
            wrap.reachedEnd = true;
            break;
        }
        if (next >= settled && isOldStart(next - delta)) {
            wrap.resume = next - delta;
            break;
        }
        if (next <= edit.pos || next == size || ++linesPastEdit <= horizon_) {
            wrap.fresh.push_back(next);
            start = next;
            continue;
        }
        // The horizon: the rest up to a paragraph's end after the edit is left pending, but for
        // the last paragraph the edit inserted into, where its caret stands.
        const int64_t lineLength =
            std::max<int64_t>(1, (next - firstStart) / int64_t(wrap.fresh.size() + 1));
        const int64_t past = std::max(next, edit.newEnd);
        int64_t to = size;
        if (const int64_t old = PendingAt(past - delta); old >= 0 && past - delta >= edit.oldEnd)
            to = std::min(size, pending_[size_t(old)].to + delta);
        else
            to = ParagraphStartAfter(past);
        const int64_t jump =
            jumped ? -1 : ParagraphStartBefore(edit.newEnd, std::max(next, edit.newEnd - 65536));
        wrap.fresh.push_back(next);
        if (jump > next && jump < to && IsParagraphStart(jump)) {
            wrap.spans.push_back({next, jump});
            EstimateStarts(next, jump, edit, lineLength, oldTail, wrap.fresh);
            wrap.fresh.push_back(jump);
            jumped = true;
            linesPastEdit = 0;
            start = jump;
            continue;
        }
        wrap.spans.push_back({next, to});
        EstimateStarts(next, to, edit, lineLength, oldTail, wrap.fresh);
        wrap.resume = to < size ? to - delta : -1;
        break;
    }
    return wrap;
}

void WrapLayout::MergePending(int64_t firstStart, const EditWrap& wrap, int64_t delta)
{
    // Old pending text before the wrap started and after where the old wrap is kept stays so.
    std::vector<Pending> kept;
    for (const Pending& p : pending_)
        if (p.from < firstStart)
            kept.push_back({p.from, std::min(p.to, firstStart)});
    kept.insert(kept.end(), wrap.spans.begin(), wrap.spans.end());
    if (wrap.resume >= 0)
        for (const Pending& p : pending_)
            if (p.to > wrap.resume)
                kept.push_back({std::max(p.from, wrap.resume) + delta, p.to + delta});
    pending_ = std::move(kept);
}

WrapLayout::Change WrapLayout::SpliceStarts(int64_t first, const EditWrap& wrap, StartIt oldTail,
                                            int64_t delta)
{
    const StartIt reuse =
        wrap.resume < 0 ? starts_.cend() : std::lower_bound(oldTail, starts_.cend(), wrap.resume);
    assert(wrap.resume < 0 || *reuse == wrap.resume);
    const int64_t oldCount = int64_t(starts_.size());
    std::vector<int64_t> tail(reuse, starts_.cend());
    starts_.resize(size_t(first + 1));
    starts_.insert(starts_.end(), wrap.fresh.begin(), wrap.fresh.end());
    for (int64_t s : tail)
        starts_.push_back(s + delta);
    CheckStarts(first, first + int64_t(wrap.fresh.size()) + 2);
    CheckPending();
    const int64_t count = int64_t(starts_.size());
    return {first, std::min(count, first + int64_t(wrap.fresh.size()) + 1), count != oldCount};
}
