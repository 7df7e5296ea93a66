#pragma once

#include "memo/text_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Word wrap of a TextBuffer into lines, kept up to date incrementally. Lines break where the
// line-breaking rule given allows (the Unicode rules in the control: after spaces, between
// ideographs, after a zero-width space, between Thai words); spaces at a break stay at the end of
// their line (they may overhang the width); a run wider than the line breaks between grapheme
// clusters, as the cluster rule given finds them; CR, LF, CR LF and the line and paragraph
// separators end a line. Widths and both
// rules come from the functions given, so the wrap can be tested without a font, and it needs no
// Qt.
//
// Plain text, ASCII words and numbers between spaces, is wrapped without asking the rules: for it
// they break only after spaces, and every unit is a cluster. Elsewhere the rules are asked over a
// window of the text that ends at the start of a word after spaces, or of a line, and begins at
// such a start one word before the place asked about: the rules look back no further than over
// the spaces at the word before. In text without such starts for ContextLimit units,
// ContextMargin units of context on either side stand in for them.
//
// An edit wraps at once only the lines up to a horizon past it, and those at the end of what it
// inserted; the text between, up to a paragraph's end, is left pending: its line starts are
// estimates (every paragraph start among them is exact), so that the line count and the lines
// after it stand nearly where the full wrap puts them. A line asked for in pending text is
// wrapped then, from its paragraph's start, and the rest is wrapped a slice at a time by
// WrapPending; wrapped, pending text comes out exactly as the full wrap. Where that changes the
// number of lines before others, the shift listener hears of it, so that a view can stay on its
// text.
class WrapLayout
{
  public:
    // Width of a run of text without line breaks that starts x from its line's start, in the same
    // unit as the wrap width (x matters where the run holds a tab).
    using WidthFunction = std::function<double(std::u16string_view, double x)>;
    // Fills boundaries with text.size() + 1 flags, whether a boundary lies before each unit.
    using BoundaryFunction =
        std::function<void(std::u16string_view text, std::vector<uint8_t>& boundaries)>;

    // How many units of a run without line breaks, after its first `before` (the end of the
    // line before, where the line cut a word), fit x into their line before limitX, in whole
    // clusters (0 when not one does).
    using FitFunction =
        std::function<int64_t(std::u16string_view, size_t before, double x, double limitX)>;
    // How far the ink of a run's last character reaches past the run's width.
    using OverhangFunction = std::function<double(std::u16string_view)>;

    WrapLayout(const TextBuffer& text, WidthFunction width, BoundaryFunction lineBreaks,
               BoundaryFunction graphemes);

    // Where shaping makes a cluster's width depend on its neighbours (joined letters), a run
    // wider than the line is cut where fit says, not by adding its clusters' own widths; and a
    // run fits on a line only with the ink that overhangs its end, as a text engine breaks
    // lines. Neither is asked for until given. Re-wrap after.
    void SetFitting(FitFunction fit, OverhangFunction overhang);

    // Changes the wrap width (or the width function's results) and re-wraps everything.
    void SetWidth(double width);
    // Re-wraps everything, after the text was replaced.
    void Rewrap();
    // The text grew at its end from oldSize. The new text is wrapped, from the last line on, when
    // the lines are next asked for or a few thousand units have piled up: the many appends of a
    // stream are wrapped in batches, each word measured once. Until then the text may change only
    // by further appends; before any other change, call Settle.
    void Appended(int64_t oldSize);
    // Wraps the appended text now.
    void Settle() const
    {
        if (unwrappedFrom_ >= 0)
            WrapAppended();
    }
    // [pos, pos + removed) was replaced by inserted units (appends before it settled): re-wraps
    // from the line before the edited word until the breaks fall where they fell before, or the
    // horizon is reached. Returns the lines that show other text now, [first, end): those after
    // them show the text they showed, on the same lines unless the count of lines changed.
    struct Change
    {
        int64_t first;
        int64_t end;
        bool countChanged;
    };
    Change Edited(int64_t pos, int64_t removed, int64_t inserted);
    // How many lines past an edit are wrapped at once, besides those at the end of what it
    // inserted.
    void SetHorizon(int64_t lines) { horizon_ = std::max<int64_t>(1, lines); }

    // Whether some text waits to be wrapped.
    bool HasPending() const { return !pending_.empty(); }
    // Wraps about units code units of the pending text, from its start; false once none is left.
    bool WrapPending(int64_t units);
    // Wraps what is pending of lines [from, to).
    void WrapLines(int64_t from, int64_t to) const;
    // Whether line lies in pending text, its start an estimate (asking for it wraps it).
    bool Estimated(int64_t line) const
    {
        Settle();
        assert(line >= 0);
        return !pending_.empty() &&
               PendingAt(starts_[size_t(std::min(line, int64_t(starts_.size()) - 1))]) >= 0;
    }
    // Told, after pending text was wrapped, that the lines from firstShifted on (as numbered
    // before) moved by delta lines.
    using ShiftListener = std::function<void(int64_t firstShifted, int64_t delta)>;
    void SetShiftListener(ShiftListener listener) { shifted_ = std::move(listener); }

    // The number of lines, counting the estimated lines of pending text.
    int64_t LineCount() const
    {
        Settle();
        return int64_t(starts_.size());
    }
    // A line of pending text is wrapped first; should that leave fewer lines than line, the last
    // line stands for it.
    int64_t LineStart(int64_t line) const
    {
        Settle();
        line = Wrapped(line);
        return starts_[size_t(line)];
    }
    // End of the line's content: before its line break, if any.
    int64_t LineEnd(int64_t line) const;
    // Start of the next line, or the text's size for the last line.
    int64_t LineLimit(int64_t line) const;
    // The line whose range holds pos (a position at a wrap belongs to the following line).
    int64_t LineOf(int64_t pos) const;

  private:
    // Where the wrap of a line stands: the line's start, the next unit to place and the width
    // used so far.
    struct Cursor
    {
        int64_t lineStart;
        int64_t pos;
        double x;
    };
    // Boundaries of one rule over a window of the text; they hold for positions in
    // (validFrom, validTo).
    struct BoundaryWindow
    {
        int64_t from = 0;
        int64_t validFrom = 0;
        int64_t validTo = 0;
        std::vector<uint8_t> flags;
    };
    // The next place after pos where a line may end (a break, a line break or the text's end),
    // looking no further than limit (which is one too if a line may end there); broke tells
    // whether it is one or only the limit.
    struct Stop
    {
        int64_t pos;
        bool broke;
    };
    // A run from one break to the next: its content, then the spaces that hang at its end.
    struct Segment
    {
        int64_t contentEnd;
        int64_t end;
        double width;
    };

    // Text from an exact line start to a paragraph's end whose lines are not wrapped yet.
    struct Pending
    {
        int64_t from;
        int64_t to;
    };

    // An edit as the wrap sees it: [pos, oldEnd) of the old text is [pos, newEnd) of the new.
    struct Edit
    {
        int64_t pos;
        int64_t oldEnd;
        int64_t newEnd;
        int64_t Delta() const { return newEnd - oldEnd; }
    };
    // What the wrap after an edit made: the line starts after its first line up to where the
    // old wrap is kept, the spans it left pending, the old position from which the old wrap is
    // kept (-1 for none), and whether it went on to the text's end.
    struct EditWrap
    {
        std::vector<int64_t> fresh;
        std::vector<Pending> spans;
        int64_t resume = -1;
        bool reachedEnd = false;
    };
    using StartIt = std::vector<int64_t>::const_iterator;

    // The steps of Edited. The line the wrap goes on from: the one before the edited word's,
    // at an exact line start.
    int64_t FirstEditedLine(int64_t pos) const;
    // The point past which the breaks are those of the old text, for an edit ending at end.
    int64_t SettledAfter(int64_t end) const;
    // Wraps from line first until the old wrap holds again, the text ends, or the horizon
    // leaves the rest pending; oldTail is the first old line start at or after the edit's end.
    EditWrap WrapEdited(int64_t first, const Edit& edit, StartIt oldTail) const;
    // Appends to out the estimated line starts in (from, to), new positions: in inserted text a
    // line every lineLength units and one at each paragraph start, after it the old ones.
    void EstimateStarts(int64_t from, int64_t to, const Edit& edit, int64_t lineLength,
                        StartIt oldTail, std::vector<int64_t>& out) const;
    // The pending spans after the edit: the old ones before firstStart and past the kept old
    // wrap, around those the wrap left.
    void MergePending(int64_t firstStart, const EditWrap& wrap, int64_t delta);
    // Puts the wrapped lines in place of the old ones after line first, and the kept old wrap
    // after them; returns the lines that changed.
    Change SpliceStarts(int64_t first, const EditWrap& wrap, StartIt oldTail, int64_t delta);

    // Wraps the pending text that line lies in; returns line, or the last line should there be
    // fewer now (or already).
    int64_t Wrapped(int64_t line) const
    {
        // A caller may have counted the lines before pending text they lie past was wrapped.
        assert(line >= 0);
        line = std::min(line, int64_t(starts_.size()) - 1);
        if (pending_.empty())
            return line;
        return WrapPendingLine(line);
    }
    int64_t WrapPendingLine(int64_t line) const;
    // The start of the line after line, which is wrapped, or the text's end for the last.
    int64_t NextStart(int64_t line) const
    {
        return line + 1 < int64_t(starts_.size()) ? starts_[size_t(line + 1)] : text_.Size();
    }
    // Wraps, from its paragraph's start, the pending text whose lines hold pos, up to the end of
    // pos's line; false when none holds it.
    bool WrapPendingAt(int64_t pos) const;
    // The last pending span that starts at or before pos, or -1.
    int64_t LastSpanFrom(int64_t pos) const;
    // The pending span whose lines hold pos, or -1.
    int64_t PendingAt(int64_t pos) const;
    // Whether pos lies inside a pending span, past its start and before its end (a line start
    // there is an estimate).
    bool InsidePending(int64_t pos) const;
    // Wraps span's text from its exact line start q until the line that holds target, and its
    // end, are exact.
    void WrapPendingFrom(size_t span, int64_t q, int64_t target) const;
    // The latest paragraph start at or before pos, no earlier than floor.
    int64_t ParagraphStartBefore(int64_t pos, int64_t floor) const;
    // The first paragraph start after pos, or the text's size.
    int64_t ParagraphStartAfter(int64_t pos) const;
    bool IsParagraphStart(int64_t pos) const;
    void WrapAppended() const;
    // Wraps one line from c. Returns the start of the next line, or -1 when the text ends on this
    // line; then tail_ holds a cursor at the line's last segment, from which an append resumes.
    int64_t WrapLine(Cursor c) const;
    // Wraps from line `line` (whose start is kept) to the end of the text.
    void WrapToEnd(int64_t line) const;
    // pos lies before the text's end.
    Stop NextStop(int64_t pos, int64_t limit) const;
    // NextStop on plain text; pos is -1 where the text is not plain.
    Stop PlainStop(int64_t pos, int64_t limit) const;
    // A word starts at pos after spaces, or a line starts: the rules' context begins anew.
    bool IsContextStart(int64_t pos) const;
    // The nearest context start at or before pos (after it), looking at most ContextLimit units.
    int64_t ContextStartBefore(int64_t pos) const;
    int64_t ContextStartAfter(int64_t pos) const;
    bool IsBoundary(BoundaryWindow& window, const BoundaryFunction& rule, int64_t pos) const;
    // Whether a regional indicator (half a flag) starts at pos.
    bool IsFlagHalf(int64_t pos) const;
    // A window of the rules that would begin at pos begins here instead: not inside a surrogate
    // pair, and inside a run of regional indicators at the start of a flag, however long the run.
    int64_t FlagPairStart(int64_t pos) const;
    // The segment at pos, which starts x into its line. One longer than WholeWordLimit units is
    // measured only until it reaches past limitX; then its end is where measuring stopped.
    Segment MeasureSegment(int64_t pos, double x, double limitX) const;
    // How far the ink of [pos, end) reaches past its width.
    double Overhang(int64_t pos, int64_t end) const;
    // Width of the spaces at the segment's end, which start x into the line.
    double HangingWidth(const Segment& s, double x) const;
    static constexpr int64_t WholeWordLimit = 1024;
    static constexpr int64_t PieceLength = 256;
    static constexpr int64_t ContextLimit = 1024;
    static constexpr int64_t ContextMargin = 64;
    double MeasureRun(int64_t pos, int64_t end, double x) const;
    // Longest run of whole clusters from pos (x into its line) before end that ends, with its
    // overhang, no further than limitX; at least one cluster.
    int64_t FitClusters(int64_t pos, int64_t end, double x, double limitX) const;
    int64_t NextCluster(int64_t pos) const;
    // The line holding pos, without settling appends.
    int64_t LineHolding(int64_t pos) const;
    // Forgets the rules' answers, after the text changed.
    void ForgetBoundaries() const;
    // Checks that the line starts of lines [from, to) ascend and stay inside the text.
    void CheckStarts(int64_t from, int64_t to) const;
    // Checks that pending spans ascend, each from a line start to a paragraph's end.
    void CheckPending() const;

    const TextBuffer& text_;
    WidthFunction measure_;
    FitFunction fit_;
    OverhangFunction overhang_;
    BoundaryFunction lineBreaks_;
    BoundaryFunction graphemes_;
    double width_ = 0;
    double spaceWidth_ = 0;
    // The wrap proper; it changes when text appended earlier is wrapped, in const accessors too.
    mutable std::vector<int64_t> starts_{0};
    mutable Cursor tail_{0, 0, 0};
    mutable bool tailValid_ = false;
    // Where the text not yet wrapped begins, or -1.
    mutable int64_t unwrappedFrom_ = -1;
    // The size of the text the wrap (with the appends it was told of) describes.
    int64_t knownSize_ = 0;
    mutable std::u16string scratch_;
    mutable std::u16string plainScratch_;
    // Pending spans in text order, and the listener of the lines they shift when wrapped.
    mutable std::vector<Pending> pending_;
    ShiftListener shifted_;
    int64_t horizon_ = 64;
    mutable BoundaryWindow breakWindow_;
    mutable BoundaryWindow clusterWindow_;
    // The run of regional indicators FlagPairStart found last: [start, to) holds only them.
    struct FlagRun
    {
        int64_t start = -1;
        int64_t to = -1;
    };
    mutable FlagRun flagRun_;
};
