#pragma once

#include "memo/caret_moves.h"
#include "memo/memo_keys.h"
#include "memo/selection_model.h"
#include "memo/text_buffer.h"
#include "memo/wrap_layout.h"

#include <QPoint>

#include <cstdint>

// Whether a selection change scrolls the caret into view.
enum class Reveal { No, Caret };

// What the controller needs of the view that shows the text: its geometry, its scrolling
// and the one way to change the selection. The widget implements it; tests fake it.
class MemoView
{
  public:
    virtual ~MemoView() = default;
    // Where a click at p puts the caret; atLineEnd tells whether it is the end of a line
    // that wraps, shown at that line's end rather than at the next line's start.
    virtual int64_t PositionAtPoint(QPoint p, bool* atLineEnd) const = 0;
    // Where a drag to p extends the selection: as a click, but beyond the top or bottom
    // edge on the first or last fully shown line (or the text's start or end once that is
    // in view).
    virtual int64_t DragPositionAt(QPoint p, bool* atLineEnd) const = 0;
    // Where a vertical move to line at x (as the caret's x) lands.
    virtual int64_t VerticalMoveTarget(int64_t line, double x, bool* atLineEnd) const = 0;
    // The shown line that holds the caret, and the caret's x on it.
    virtual int64_t CaretLine() const = 0;
    virtual double CaretX() const = 0;
    // Whether pos lies in a right-to-left paragraph.
    virtual bool RightToLeft(int64_t pos) const = 0;
    // How many whole rows fit in the view from its top line, at least one.
    virtual int FullVisibleLines() const = 0;
    // The top of line's row in the view (exact for the rows in view), and how many rows above the
    // top shown one fill the view's height, at least one.
    virtual int RowTop(int64_t line) const = 0;
    virtual int64_t PageAbove() const = 0;
    virtual int64_t TopLine() const = 0;
    virtual void SetTopLine(int64_t line) = 0;
    virtual void EnsureCaretVisible() = 0;
    // The one way the selection changes other than by an edit: clamps both ends, keeps the
    // column a vertical move gives (else forgets it), reveals the caret if asked.
    // atLineEnd shows a caret at a wrap at the end of the line before.
    virtual void SetSelection(int64_t anchor, int64_t caret, Reveal reveal, bool atLineEnd = false,
                              double goalX = -1) = 0;
    // Offers the selection to the system's primary selection, where it has one.
    virtual void UpdatePrimarySelection() const = 0;
    // The system's rules for clicks: the longest time between the clicks of a double-click,
    // in milliseconds, and how far the mouse may move between them (a Manhattan length).
    virtual int DoubleClickInterval() const = 0;
    virtual int ClickDistance() const = 0;
};

// What the user's caret moves, clicks and drags do to the caret and the selection, without a
// widget: it reads the text, its lines and the selection, asks its view where points and x
// stand, and has the view place the selection. Points are in the view's coordinates; times are
// milliseconds of a steady clock, given with each click so that a triple-click can be told.
class MemoController
{
  public:
    MemoController(const TextBuffer& text, const WrapLayout& layout,
                   const SelectionModel& selection, MemoView& view);

    // A caret move; with select it extends the selection.
    void MoveCaret(EditorCommand move, bool select);
    // What a deletion command takes from the text when nothing is selected: a word or a
    // character on either side of the caret, where Backspace takes one code point, so that a
    // mark can be taken off the letter it sits on. Empty where there is nothing to take.
    TextSpan DeletionSpan(EditorCommand command) const;
    // Moves the caret, extending the selection or collapsing it there; reveals the caret.
    void SetCaret(int64_t pos, bool select, bool atLineEnd = false, double goalX = -1);

    // A press of the left button: a third click soon after a double-click and near it selects
    // the shown line; else the caret goes to the point (extending the selection with shift) and
    // a drag begins.
    void LeftPress(QPoint p, int64_t timeMs, bool shift);
    // A press of another button: no triple-click follows the double-click before it.
    void OtherPress() { doubleClickValid_ = false; }
    // Selects the word at the point, and a drag from there extends the selection by words.
    void DoubleClick(QPoint p, int64_t timeMs);
    bool Dragging() const { return dragging_; }
    // Extends the selection to the point of a drag.
    void DragTo(QPoint p);
    // The left button's release: ends a drag and offers what it selected.
    void Release();
    void EndDrag();

    void SelectWordAt(int64_t pos);
    // Selects the shown line at the point, without its line break.
    void SelectLineAt(QPoint p);

  private:
    int64_t SelStart() const { return selection_.Start(); }
    int64_t SelEnd() const { return selection_.End(); }
    int64_t SelLength() const { return SelEnd() - SelStart(); }
    int64_t Length() const { return text_.Size(); }
    // The x a vertical move keeps to: the one the moves before it kept to, else the caret's.
    double GoalX() const;

    const TextBuffer& text_;
    const WrapLayout& layout_;
    const SelectionModel& selection_;
    MemoView& view_;

    bool dragging_ = false;
    // A drag that began with a double-click selects whole words around [wordFrom_, wordTo_).
    bool wordDrag_ = false;
    int64_t wordFrom_ = 0;
    int64_t wordTo_ = 0;
    // When and where the last double-click was, to tell a triple-click.
    bool doubleClickValid_ = false;
    int64_t doubleClickTime_ = 0;
    QPoint doubleClickPoint_;
    // Page moves in a row keep the caret at the height in the view the first of them started
    // from, as long as the caret stays where the last one left it.
    int pageY_ = 0;
    int64_t pageCaret_ = -1;
};
