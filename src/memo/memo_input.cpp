// Keys, input method, mouse and drag: what the user does to the control.
#include "memo/memo_edit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCharFormat>

#include <algorithm>

// --- keys ---

bool MemoEdit::event(QEvent* e)
{
    // Qt sends ShortcutOverride before it tries the window's shortcuts. Accepting it makes the
    // same key arrive as an ordinary key press, so keyPressEvent gets it and no shortcut fires.
    if (e->type() == QEvent::ShortcutOverride &&
        ClaimsShortcut(*static_cast<QKeyEvent*>(e), readOnly_)) {
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void MemoEdit::keyPressEvent(QKeyEvent* e)
{
    // The command is looked up first, and text is tried only for a key bound to none. A bound key
    // that Runs turns down is therefore not typed either; it goes to the base class.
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
    // An editable control takes each bound key, even where the command then changes nothing, such
    // as Backspace at the start of the text.
    if (!readOnly_)
        return true;
    if (command.command == EditorCommand::Copy)
        return SelLength() > 0;
    return !EditsText(command.command);
}

void MemoEdit::RunCommand(KeyCommand command)
{
    // Only caret moves use the select flag; the commands in the switch below ignore it.
    if (IsCaretMove(command.command)) {
        controller_.MoveCaret(command.command, command.select);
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
    case EditorCommand::DeleteWordRight:
    case EditorCommand::DeleteCharLeft:
    case EditorCommand::DeleteCharRight: {
        // The span is worked out from the caret in either case, but it counts only when nothing is
        // selected.
        const TextSpan span = controller_.DeletionSpan(command.command);
        DeleteSelectionOr(span.from, span.to);
        break;
    }
    case EditorCommand::NewLine:
        InsertAtCaret(u"\n", EditKind::Other);
        break;
    default:
        break;
    }
}

void MemoEdit::DeleteSelectionOr(qsizetype from, qsizetype to)
{
    // An empty span, as at either end of the text, leads to no edit at all.
    if (SelLength() > 0)
        DeleteSelection();
    else if (to > from)
        ReplaceRange(from, to - from, {}, EditKind::Other);
}

// --- input method ---

// The composition as the input method describes it: its text, the formats it gives (an
// underline of the whole when it gives none) and its cursor.
static Preedit PreeditOf(const QInputMethodEvent& e)
{
    Preedit preedit;
    preedit.text = e.preeditString();
    // Without a Cursor attribute the cursor stands after the last composed character.
    preedit.cursor = preedit.text.size();
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            // Formats that are invalid or cover nothing are dropped, so an event with only such
            // formats still gets the underline below.
            if (format.isValid() && a.length > 0)
                preedit.formats.append({a.start, a.length, format});
        } else if (a.type == QInputMethodEvent::Cursor) {
            preedit.cursor = a.start;
            // In a Cursor attribute, a length of 0 means the cursor is to be hidden.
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
    // The commit comes before the new preedit is stored, as the composition stands at the caret
    // after the committed text. A replacement length with an empty commit string is a plain
    // deletion.
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        qsizetype from = SelStart(), removed = SelLength();
        // A selection takes precedence over the range the input method names. Otherwise that range
        // is relative to the caret: caret 10, start -3 and length 3 replace positions 7 to 10.
        if (removed == 0 && e->replacementLength() > 0) {
            from = std::clamp<qsizetype>(selection_.Caret() + e->replacementStart(), 0, Length());
            removed = std::min<qsizetype>(e->replacementLength(), Length() - from);
        }
        ReplaceRange(from, removed, e->commitString(), EditKind::Typing);
    }
    // Replaced whole on each event; an empty preedit string thus ends the composition.
    preedit_ = PreeditOf(*e);
    viewport()->update();
    e->accept();
}

QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is the caret's wrapped line, not the whole text, and the cursor and
    // anchor positions count from that line's start. With a line from 100 to 140, a caret at 112
    // is reported as 12.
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
        // CaretRect is in viewport coordinates, while Qt expects the widget's own.
        return CaretRect().translated(viewport()->pos());
    case Qt::ImSurroundingText:
        return TextRange(start, layout_.LineEnd(line));
    case Qt::ImCursorPosition:
        return int(selection_.Caret() - start);
    case Qt::ImAnchorPosition:
        // An anchor on another line is moved to the nearer end of this one, so that it lies within
        // the surrounding text: 90 on the line from 100 to 140 gives 0.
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
    if (e->button() == Qt::LeftButton) {
        controller_.LeftPress(point, clickClock_.elapsed(), e->modifiers() & Qt::ShiftModifier);
        return;
    }
    controller_.OtherPress();
    if (e->button() == Qt::MiddleButton && !readOnly_ &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // Read before the caret moves, so that dropping this control's own selection cannot affect
        // what is pasted.
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        bool atLineEnd = false;
        // The flag tells apart the two places a wrap position has: the end of one line and the
        // start of the next. The caret moves even if there is no text to insert.
        controller_.SetCaret(PositionAtPoint(point, &atLineEnd), false, atLineEnd);
        if (!text.isEmpty())
            InsertAtCaret(text, EditKind::Other);
    }
}

void MemoEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!controller_.Dragging() || !(e->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = e->position().toPoint();
    controller_.DragTo(dragPoint_);
    const bool beyondEdge = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    // A running timer is not started again, since that would begin its interval anew and steady
    // mouse movement could hold off the scrolling.
    if (!beyondEdge)
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start();
}

void MemoEdit::AutoScroll()
{
    const int height = viewport()->height();
    // Pixels past the edge, counting from 1: in a view 200 high, y = 200 and y = -1 both give 1,
    // while y = 199 gives 0 and stops the timer.
    const int beyond = dragPoint_.y() < 0 ? -dragPoint_.y() : dragPoint_.y() - height + 1;
    if (!controller_.Dragging() || beyond <= 0) {
        autoScrollTimer_.stop();
        return;
    }
    const int64_t lines = 1 + beyond / measure_.LineHeight();
    SetTopLine(topLine_ + (dragPoint_.y() < 0 ? -lines : lines));
    // The mouse may be still while the text moves under it, so the selection is extended again
    // from the last known point.
    controller_.DragTo(dragPoint_);
}

void MemoEdit::EndDrag()
{
    controller_.EndDrag();
    autoScrollTimer_.stop();
}

void MemoEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && controller_.Dragging()) {
        autoScrollTimer_.stop();
        controller_.Release();
    }
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Qt delivers the second press of a double click here instead of to mousePressEvent. Both
    // handlers read the same clock, so their times can be compared.
    autoScrollTimer_.stop();
    controller_.DoubleClick(e->position().toPoint(), clickClock_.elapsed());
}

void MemoEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // popup returns at once, so the menu must outlive this call; it deletes itself when closed.
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void MemoEdit::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    // The selection and the caret are painted only with the focus, so gaining or losing it
    // repaints the view.
    viewport()->update();
}

void MemoEdit::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blinkTimer_.stop();
    // A drag ends with the focus, and with it the automatic scrolling.
    EndDrag();
    viewport()->update();
}
