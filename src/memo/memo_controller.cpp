#include "memo/memo_controller.h"

#include "memo/caret_moves.h"

#include <QChar>

#include <algorithm>
#include <limits>

MemoController::MemoController(const TextBuffer& text, const WrapLayout& layout,
                               const SelectionModel& selection, MemoView& view)
    : text_(text), layout_(layout), selection_(selection), view_(view)
{
}

// --- caret moves ---

namespace {
// Left and Right, and their word forms, swapped. As in a stock text edit they go by the
// paragraph's direction, not each character's: in a right-to-left paragraph, Left goes on along
// the text.
EditorCommand Mirrored(EditorCommand move)
{
    using C = EditorCommand;
    switch (move) {
    case C::Left:
        return C::Right;
    case C::Right:
        return C::Left;
    case C::WordLeft:
        return C::WordRight;
    case C::WordRight:
        return C::WordLeft;
    default:
        return move;
    }
}
} // namespace

void MemoController::MoveCaret(EditorCommand move, bool select)
{
    using C = EditorCommand;
    if (view_.RightToLeft(selection_.Caret()))
        move = Mirrored(move);
    // Without Shift, Left and Right collapse a selection onto its edge.
    if (!select && SelLength() > 0 && (move == C::Left || move == C::Right)) {
        SetCaret(move == C::Left ? SelStart() : SelEnd(), false);
        return;
    }
    const int64_t line = view_.CaretLine();
    bool atLineEnd = false;
    int64_t pos = selection_.Caret();
    // Vertical moves keep to the x of the caret the first of them started from.
    double goalX = -1;
    switch (move) {
    case C::Left:
        pos = CharLeft(text_, selection_.Caret());
        break;
    case C::Right:
        pos = CharRight(text_, selection_.Caret());
        break;
    case C::WordLeft:
        pos = WordLeft(text_, selection_.Caret());
        break;
    case C::WordRight:
        pos = WordRight(text_, selection_.Caret());
        break;
    case C::Up:
    case C::Down: {
        const int64_t target =
            std::clamp<int64_t>(line + (move == C::Up ? -1 : 1), 0, layout_.LineCount() - 1);
        if (target == line) {
            // From the first or the last line, as in a stock text edit, only Shift+Up and
            // Shift+Down move: to the text's start or end. The rest leave the caret, the
            // selection and the column as they are.
            if (!select) {
                view_.EnsureCaretVisible();
                return;
            }
            pos = move == C::Up ? 0 : Length();
            break;
        }
        goalX = GoalX();
        pos = view_.VerticalMoveTarget(target, goalX, &atLineEnd);
        break;
    }
    case C::PageUp:
    case C::PageDown: {
        const int64_t last = layout_.LineCount() - 1;
        view_.EnsureCaretVisible();
        if (line == (move == C::PageUp ? 0 : last))
            return;
        // As the stock control: the view scrolls by the rows it shows whole, and the caret goes
        // by lines until it stands as high in the view as before (or as the first of several
        // page moves had it). With the text's end in view, Page Down goes to the last line; with
        // its start at the top, Page Up to the first.
        if (selection_.Caret() != pageCaret_)
            pageY_ = view_.RowTop(line);
        int y = pageY_;
        const int64_t top = view_.TopLine();
        int64_t target = line;
        if (move == C::PageDown) {
            if (top + view_.FullVisibleLines() > last) {
                target = last;
                y = std::numeric_limits<int>::max();
            } else {
                view_.SetTopLine(top + view_.FullVisibleLines());
                do
                    ++target;
                while (target < last && view_.RowTop(target) < y);
            }
        } else if (top == 0) {
            target = 0;
            y = 0;
        } else {
            view_.SetTopLine(top - view_.PageAbove());
            do
                --target;
            while (target > 0 && view_.RowTop(target) > y);
        }
        goalX = GoalX();
        pos = view_.VerticalMoveTarget(target, goalX, &atLineEnd);
        SetCaret(pos, select, atLineEnd, goalX);
        if (select)
            view_.UpdatePrimarySelection();
        pageCaret_ = selection_.Caret();
        return;
    }
    case C::LineStart:
        pos = layout_.LineStart(line);
        break;
    case C::LineEnd:
        pos = layout_.LineEnd(line);
        atLineEnd = line + 1 < layout_.LineCount() && pos == layout_.LineLimit(line);
        // As in a stock text edit, the end of a line that wraps after a space is before that
        // space, where typing goes on the same line.
        if (atLineEnd && pos > layout_.LineStart(line) && QChar(text_.At(pos - 1)).isSpace()) {
            --pos;
            atLineEnd = false;
        }
        break;
    case C::DocStart:
        pos = 0;
        break;
    case C::DocEnd:
        pos = Length();
        break;
    default:
        break;
    }
    SetCaret(pos, select, atLineEnd, goalX);
    if (select)
        view_.UpdatePrimarySelection();
}

TextSpan MemoController::DeletionSpan(EditorCommand command) const
{
    const int64_t caret = selection_.Caret();
    switch (command) {
    case EditorCommand::DeleteWordLeft:
        return {WordLeft(text_, caret), caret};
    case EditorCommand::DeleteWordRight:
        return {caret, WordRight(text_, caret)};
    case EditorCommand::DeleteCharLeft:
        return {CodePointLeft(text_, caret), caret};
    case EditorCommand::DeleteCharRight:
        return {caret, CharRight(text_, caret)};
    default:
        return {caret, caret};
    }
}

double MemoController::GoalX() const
{
    return selection_.GoalX() >= 0 ? selection_.GoalX() : view_.CaretX();
}

void MemoController::SetCaret(int64_t pos, bool select, bool atLineEnd, double goalX)
{
    view_.SetSelection(select ? selection_.Anchor() : pos, pos, Reveal::Caret, atLineEnd, goalX);
}

// --- clicks and drags ---

void MemoController::LeftPress(QPoint p, int64_t timeMs, bool shift)
{
    const bool tripleClick = doubleClickValid_ &&
                             timeMs - doubleClickTime_ < view_.DoubleClickInterval() &&
                             (p - doubleClickPoint_).manhattanLength() <= view_.ClickDistance();
    doubleClickValid_ = false;
    if (tripleClick && !shift) {
        SelectLineAt(p);
        return;
    }
    bool atLineEnd = false;
    const int64_t pos = view_.PositionAtPoint(p, &atLineEnd);
    dragging_ = true;
    wordDrag_ = false;
    SetCaret(pos, shift, atLineEnd);
}

void MemoController::DoubleClick(QPoint p, int64_t timeMs)
{
    EndDrag();
    bool atLineEnd = false;
    SelectWordAt(view_.PositionAtPoint(p, &atLineEnd));
    dragging_ = wordDrag_ = SelLength() > 0;
    wordFrom_ = SelStart();
    wordTo_ = SelEnd();
    doubleClickValid_ = true;
    doubleClickTime_ = timeMs;
    doubleClickPoint_ = p;
}

void MemoController::DragTo(QPoint p)
{
    bool atLineEnd = false;
    const int64_t pos = view_.DragPositionAt(p, &atLineEnd);
    if (!wordDrag_) {
        SetCaret(pos, true, atLineEnd);
        return;
    }
    // After a double-click the selection grows by whole words, keeping the first one.
    const TextSpan word = WordAt(text_, pos);
    if (pos < wordFrom_)
        view_.SetSelection(wordTo_, word.from, Reveal::Caret);
    else
        view_.SetSelection(wordFrom_, std::max<int64_t>(word.to, wordTo_), Reveal::Caret);
}

void MemoController::Release()
{
    if (!dragging_)
        return;
    EndDrag();
    view_.UpdatePrimarySelection();
}

void MemoController::EndDrag()
{
    dragging_ = false;
    wordDrag_ = false;
}

// --- word and line selection ---

void MemoController::SelectWordAt(int64_t pos)
{
    const TextSpan word = WordAt(text_, pos);
    if (word.from == word.to)
        return;
    view_.SetSelection(word.from, word.to, Reveal::Caret);
    view_.UpdatePrimarySelection();
}

void MemoController::SelectLineAt(QPoint p)
{
    bool atLineEnd = false;
    const int64_t pos = view_.PositionAtPoint(p, &atLineEnd);
    int64_t line = layout_.LineOf(pos);
    if (atLineEnd && line > 0)
        --line;
    const int64_t end = layout_.LineEnd(line);
    view_.SetSelection(layout_.LineStart(line), end, Reveal::Caret,
                       line + 1 < layout_.LineCount() && end == layout_.LineLimit(line));
    view_.UpdatePrimarySelection();
}
