// Keys, input method, mouse and drag: what the user does to the control.
#include "memo/memo_edit.h"

#include "memo/caret_moves.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextCharFormat>

#include <algorithm>

// --- keys ---

bool MemoEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride &&
        ClaimsShortcut(*static_cast<QKeyEvent*>(e), readOnly_)) {
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void MemoEdit::keyPressEvent(QKeyEvent* e)
{
    const std::optional<KeyCommand> command = CommandOfKey(*e);
    if (command && Runs(*command))
        RunCommand(*command);
    else if (!command && !readOnly_ && TypesText(*e))
        InsertAtCaret(e->text(), EditKind::Typing);
    else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

// Read-only, a key that would change nothing here goes on to the parent, as in any read-only
// control: a box takes Enter for its default button, and Copy with nothing selected for a copy
// of its whole text.
bool MemoEdit::Runs(KeyCommand command) const
{
    if (!readOnly_)
        return true;
    if (command.command == EditorCommand::Copy)
        return SelLength() > 0;
    return !EditsText(command.command);
}

void MemoEdit::RunCommand(KeyCommand command)
{
    if (IsCaretMove(command.command)) {
        MoveCaret(command.command, command.select);
        return;
    }
    switch (command.command) {
    case EditorCommand::SelectAll:
        SelectAll();
        break;
    case EditorCommand::Copy:
        Copy();
        break;
    case EditorCommand::Cut:
        Cut();
        break;
    case EditorCommand::Paste:
        Paste();
        break;
    case EditorCommand::Undo:
        Undo();
        break;
    case EditorCommand::Redo:
        Redo();
        break;
    case EditorCommand::DeleteWordLeft:
        DeleteSelectionOr(WordLeft(text_, selection_.Caret()), selection_.Caret());
        break;
    case EditorCommand::DeleteWordRight:
        DeleteSelectionOr(selection_.Caret(), WordRight(text_, selection_.Caret()));
        break;
    case EditorCommand::DeleteCharLeft:
        DeleteSelectionOr(CodePointLeft(text_, selection_.Caret()), selection_.Caret());
        break;
    case EditorCommand::DeleteCharRight:
        DeleteSelectionOr(selection_.Caret(), CharRight(text_, selection_.Caret()));
        break;
    case EditorCommand::NewLine:
        InsertAtCaret(u"\n", EditKind::Other);
        break;
    default:
        break;
    }
}

void MemoEdit::DeleteSelectionOr(qsizetype from, qsizetype to)
{
    if (SelLength() > 0)
        DeleteSelection();
    else if (to > from)
        ReplaceRange(from, to - from, {}, EditKind::Other);
}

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

void MemoEdit::MoveCaret(EditorCommand move, bool select)
{
    using C = EditorCommand;
    if (directions_.RightToLeft(selection_.Caret()))
        move = Mirrored(move);
    // Without Shift, Left and Right collapse a selection onto its edge.
    if (!select && SelLength() > 0 && (move == C::Left || move == C::Right)) {
        SetCaret(move == C::Left ? SelStart() : SelEnd(), false);
        return;
    }
    const int64_t line = CaretLine();
    bool atLineEnd = false;
    qsizetype pos = selection_.Caret();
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
    case C::Down:
    case C::PageUp:
    case C::PageDown: {
        const int64_t page = std::max(1, FullVisibleLines() - 1);
        const int64_t step = move == C::Up       ? -1
                             : move == C::Down   ? 1
                             : move == C::PageUp ? -page
                                                 : page;
        const int64_t target = std::clamp<int64_t>(line + step, 0, layout_.LineCount() - 1);
        if (target == line) {
            // From the first or the last line, as in a stock text edit, only Shift+Up and
            // Shift+Down move: to the text's start or end. The rest leave the caret, the
            // selection and the column as they are.
            if (!select || (move != C::Up && move != C::Down)) {
                EnsureCaretVisible();
                return;
            }
            pos = step < 0 ? 0 : Length();
            break;
        }
        goalX = selection_.GoalX() >= 0 ? selection_.GoalX() : CaretX();
        if (move == C::PageUp || move == C::PageDown)
            SetTopLine(topLine_ + (target - line));
        pos = VerticalMoveTarget(target, goalX, &atLineEnd);
        break;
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
        UpdatePrimarySelection();
}

// --- input method ---

// The composition as the input method describes it: its text, the formats it gives (an
// underline of the whole when it gives none) and its cursor.
static Preedit PreeditOf(const QInputMethodEvent& e)
{
    Preedit preedit;
    preedit.text = e.preeditString();
    preedit.cursor = preedit.text.size();
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid() && a.length > 0)
                preedit.formats.append({a.start, a.length, format});
        } else if (a.type == QInputMethodEvent::Cursor) {
            preedit.cursor = a.start;
            preedit.cursorShown = a.length != 0;
        }
    }
    if (preedit.formats.isEmpty() && !preedit.Empty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        preedit.formats.append({0, int(preedit.text.size()), underline});
    }
    return preedit;
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (readOnly_) {
        e->ignore();
        return;
    }
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        qsizetype from = SelStart(), removed = SelLength();
        if (removed == 0 && e->replacementLength() > 0) {
            from = std::clamp<qsizetype>(selection_.Caret() + e->replacementStart(), 0, Length());
            removed = std::min<qsizetype>(e->replacementLength(), Length() - from);
        }
        ReplaceRange(from, removed, e->commitString(), EditKind::Typing);
    }
    preedit_ = PreeditOf(*e);
    viewport()->update();
    e->accept();
}

QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const int64_t line = CaretLine();
    const qsizetype start = layout_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImReadOnly:
        return readOnly_;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return measure_.Font();
    case Qt::ImCursorRectangle:
        return CaretRect().translated(viewport()->pos());
    case Qt::ImSurroundingText:
        return TextRange(start, layout_.LineEnd(line));
    case Qt::ImCursorPosition:
        return int(selection_.Caret() - start);
    case Qt::ImAnchorPosition:
        return int(std::clamp<qsizetype>(selection_.Anchor(), start, layout_.LineEnd(line)) -
                   start);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImAbsolutePosition:
        return int(selection_.Caret());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- mouse ---

void MemoEdit::mousePressEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    bool atLineEnd = false;
    const qsizetype pos = PositionAtPoint(point, &atLineEnd);
    const bool tripleClick =
        doubleClickClock_.isValid() &&
        doubleClickClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - doubleClickPoint_).manhattanLength() <=
            QGuiApplication::styleHints()->startDragDistance();
    doubleClickClock_.invalidate();
    if (e->button() == Qt::LeftButton && tripleClick && !(e->modifiers() & Qt::ShiftModifier)) {
        SelectLineAt(point);
    } else if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        wordDrag_ = false;
        SetCaret(pos, e->modifiers() & Qt::ShiftModifier, atLineEnd);
    } else if (e->button() == Qt::MiddleButton && !readOnly_ &&
               QGuiApplication::clipboard()->supportsSelection()) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        SetCaret(pos, false, atLineEnd);
        if (!text.isEmpty())
            InsertAtCaret(text, EditKind::Other);
    }
}

void MemoEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = e->position().toPoint();
    DragSelectTo(dragPoint_);
    const bool beyondEdge = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (!beyondEdge)
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start();
}

void MemoEdit::DragSelectTo(QPoint p)
{
    bool atLineEnd = false;
    qsizetype pos = 0;
    const int64_t shown = FullVisibleLines();
    if (p.y() < 0)
        pos = topLine_ == 0 ? 0 : PositionInLine(topLine_, p.x() - Margin, &atLineEnd);
    else if (p.y() >= viewport()->height())
        pos = topLine_ + shown >= layout_.LineCount()
                  ? Length()
                  : PositionInLine(topLine_ + shown - 1, p.x() - Margin, &atLineEnd);
    else
        pos = PositionAtPoint(p, &atLineEnd);
    if (!wordDrag_) {
        SetCaret(pos, true, atLineEnd);
        return;
    }
    // After a double-click the selection grows by whole words, keeping the first one.
    const TextSpan word = WordAt(text_, pos);
    if (pos < wordFrom_)
        SetSelection(wordTo_, word.from, Reveal::Caret);
    else
        SetSelection(wordFrom_, std::max<qsizetype>(word.to, wordTo_), Reveal::Caret);
}

void MemoEdit::AutoScroll()
{
    const int height = viewport()->height();
    const int beyond = dragPoint_.y() < 0 ? -dragPoint_.y() : dragPoint_.y() - height + 1;
    if (!dragging_ || beyond <= 0) {
        autoScrollTimer_.stop();
        return;
    }
    const int64_t lines = 1 + beyond / measure_.LineHeight();
    SetTopLine(topLine_ + (dragPoint_.y() < 0 ? -lines : lines));
    DragSelectTo(dragPoint_);
}

void MemoEdit::EndDrag()
{
    dragging_ = false;
    wordDrag_ = false;
    autoScrollTimer_.stop();
}

void MemoEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && dragging_) {
        EndDrag();
        UpdatePrimarySelection();
    }
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    EndDrag();
    SelectWordAt(PositionAt(e->position().toPoint()));
    dragging_ = wordDrag_ = SelLength() > 0;
    wordFrom_ = SelStart();
    wordTo_ = SelEnd();
    doubleClickClock_.start();
    doubleClickPoint_ = e->position().toPoint();
}

void MemoEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void MemoEdit::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
}

void MemoEdit::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blinkTimer_.stop();
    EndDrag();
    viewport()->update();
}
