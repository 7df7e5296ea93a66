#pragma once

#include "memo/text_buffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Word wrap of a TextBuffer into lines, kept up to date incrementally. Lines break at spaces
// (IsWrapSpace: a tab is no break); spaces at a break stay at the end of their line (they may
// overhang the width); a word wider than the line breaks between characters, never inside a
// surrogate pair; CR, LF and CR LF end a line. Widths come from the function given, so the wrap
// can be tested without a font.
class WrapLayout
{
  public:
    // Width of a run of text without line breaks that starts x from its line's start, in the same
    // unit as the wrap width (x matters where the run holds a tab).
    using WidthFunction = std::function<double(std::u16string_view, double x)>;

    WrapLayout(const TextBuffer& text, WidthFunction width);

    // Changes the wrap width (or the width function's results) and re-wraps everything.
    void SetWidth(double width);
    double Width() const { return width_; }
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
    // [pos, pos + removed) was replaced by inserted units: re-wraps from the line before the
    // edited word until the breaks fall where they fell before.
    void Edited(int64_t pos, int64_t removed, int64_t inserted);

    int64_t LineCount() const
    {
        Settle();
        return int64_t(starts_.size());
    }
    int64_t LineStart(int64_t line) const
    {
        Settle();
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

    void WrapAppended() const;
    // Wraps one line from c. Returns the start of the next line, or -1 when the text ends on this
    // line; then tail_ holds a cursor at the line's last token, from which an append resumes.
    int64_t WrapLine(Cursor c) const;
    // Wraps from line `line` (whose start is kept) to the end of the text.
    void WrapToEnd(int64_t line) const;
    // End of the word at pos, looking no further than limit.
    int64_t WordEnd(int64_t pos, int64_t limit = INT64_MAX) const;
    // The end and width of the word at pos, which starts x into its line. A word longer than
    // WholeWordLimit units is measured only until it reaches past limitX; then the end returned
    // is where measuring stopped.
    std::pair<int64_t, double> MeasureWord(int64_t pos, double x, double limitX) const;
    static constexpr int64_t WholeWordLimit = 1024;
    static constexpr int64_t PieceLength = 256;
    double MeasureRun(int64_t pos, int64_t end, double x) const;
    // Longest prefix of [pos, end), which starts x into its line, that ends no further than
    // limitX; at least one character.
    int64_t FitChars(int64_t pos, int64_t end, double x, double limitX) const;

    const TextBuffer& text_;
    WidthFunction measure_;
    double width_ = 0;
    double spaceWidth_ = 0;
    // The wrap proper; it changes when text appended earlier is wrapped, in const accessors too.
    mutable std::vector<int64_t> starts_{0};
    mutable Cursor tail_{0, 0, 0};
    mutable bool tailValid_ = false;
    // Where the text not yet wrapped begins, or -1.
    mutable int64_t unwrappedFrom_ = -1;
    mutable std::u16string scratch_;
};
