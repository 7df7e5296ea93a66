/*
 * Drives a MemoEdit through its own calls and through key, mouse, input method and accessibility
 * events, then checks the text, caret, selection, scroll bar and painted pixels that result. The
 * tests share the fixture's memo, and the looped ones begin a round by setting the text, size or
 * scroll position they need. Offsets and lengths count UTF-16 units, and SetSelStart comes before
 * SetSelLength because the length is measured from the start it sets. Scrolling on a held drag,
 * the growth of the scroll range after appends and the wrapping of a large paste happen while
 * events are handled, so those tests wait for them instead of checking at once.
 */
#include "memo_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>

#include <memory>

TEST_F(MemoEditTest, RefusalByCapacityKeepsTheText)
{
    // The capacity is inclusive. The 6 units of " 1 2 3" plus the 6 of " 12345" make 12 and are
    // refused, as is a new text of 11, while adding the 4 units of " 4 5" makes exactly 10 and is
    // accepted.
    memo.SetCapacity(10);
    ASSERT_TRUE(memo.SetText(QStringLiteral(" 1 2 3")));
    int changes = 0;
    // Connected after the first SetText, so the count covers the two refused calls alone: a
    // refusal must not announce a change.
    QObject::connect(&memo, &MemoEdit::TextChanged, [&] { ++changes; });
    EXPECT_FALSE(memo.Append(u" 12345"));
    EXPECT_FALSE(memo.SetText(QStringLiteral("01234567890")));
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 3"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(memo.Append(u" 4 5"));
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 3 4 5"));
    EXPECT_EQ(memo.Length(), 10);
    // Typing past the capacity is refused too.
    memo.setFocus();
    // With the caret at the end and nothing selected, a typed character can replace nothing and
    // would have to be an 11th unit.
    memo.SetSelStart(10);
    Type(QStringLiteral("x"));
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 3 4 5"));
}

// Append puts the caret at 0 and drops the selection, just as setting the whole text would, even
// though the selected units 2 to 4 are not touched by the added text. Appending nothing counts as
// success.
TEST_F(MemoEditTest, AppendIsSetTextOfTheLongerText)
{
    memo.SetText(QStringLiteral(" 7 2"));
    memo.SetSelStart(2);
    memo.SetSelLength(2);
    EXPECT_TRUE(memo.Append(u" -2 9"));
    EXPECT_EQ(memo.Text(), QStringLiteral(" 7 2 -2 9"));
    EXPECT_EQ(memo.CaretPosition(), 0);
    EXPECT_EQ(memo.SelLength(), 0);
    EXPECT_TRUE(memo.Append(u""));
    memo.Clear();
    EXPECT_EQ(memo.Text(), QString());
    EXPECT_EQ(memo.Length(), 0);
}

TEST_F(MemoEditTest, SelectionStartAndLength)
{
    memo.SetText(QStringLiteral(" 7 2 -2 9"));
    struct Case
    {
        // The start and length passed in, followed by the selection and caret expected. The
        // selection is reported as its lower end and a length that is not negative, so only the
        // caret tells the direction: 5 with -2 gives start 3, length 2 and caret 3, where 3 with 2
        // would leave the caret at 5.
        qsizetype start, length;
        qsizetype selStart, selLength, caret;
    } cases[] = {
        {3, 5, 3, 5, 8},   // the run 2 -2 with its trailing space
        {1, 8, 1, 8, 9},   // to the end of the text
        {4, 100, 4, 5, 9}, // clamped at the end
        {9, 0, 9, 0, 9},   // empty at the end
        {50, 3, 9, 0, 9},  // start beyond the text: at its end
        {5, -2, 3, 2, 3},  // a negative length selects backwards from the start
    };
    for (const Case& c : cases) {
        memo.SetSelStart(c.start);
        // Setting the start collapses what the round before had selected, so the length set next
        // grows from an empty selection. A start of 50 in this text of 9 units puts the caret at
        // 9.
        EXPECT_EQ(memo.SelLength(), 0);
        EXPECT_EQ(memo.CaretPosition(), std::min<qsizetype>(c.start, memo.Length()));
        memo.SetSelLength(c.length);
        EXPECT_EQ(memo.SelStart(), c.selStart) << c.start << "," << c.length;
        EXPECT_EQ(memo.SelLength(), c.selLength) << c.start << "," << c.length;
        EXPECT_EQ(memo.CaretPosition(), c.caret) << c.start << "," << c.length;
    }
    memo.SetSelStart(3);
    memo.SetSelLength(5);
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("2 -2 "));
}

TEST_F(MemoEditTest, SelLengthScrollsTheCaretIntoView)
{
    memo.SetText(LongText());
    QCoreApplication::processEvents();
    QScrollBar* bar = memo.verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    memo.SetSelStart(memo.Length() - 10);
    memo.SetSelLength(10);
    // The caret is at the end of the text, on the last shown line, so the view has to be scrolled
    // all the way down. The check that the maximum is above 0 keeps this from holding merely
    // because all the text fits.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    // A replacement goes back to the top with the caret at the start.
    memo.SetText(LongText() + QStringLiteral(" 1"));
    EXPECT_EQ(memo.CaretPosition(), 0);
    EXPECT_EQ(bar->value(), 0);
}

// The view stays where the user scrolled it while text streams in, also once the display's
// refresh has shown the appends (the scroll range grows only then).
TEST_F(MemoEditTest, ScrollingDuringAppendsIsNotUndone)
{
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    bar->setValue(40);
    const int range = bar->maximum();
    // Events are handled between appends so that scrolling or painting gets its chance to disturb
    // the view midway, as it would while output arrives.
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
        memo.Append(u" -123");
    }
    // Until the range has grown the appended lines are not yet shown, and an unchanged scroll
    // value would prove nothing. The wait after it leaves time for a late refresh to move the
    // view.
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > range; }));
    HandleEventsFor(50);
    EXPECT_EQ(bar->value(), 40);
    // The caret stays at the start, far above the shown lines, so an append that scrolled to the
    // caret would have moved the bar away from 40.
    EXPECT_EQ(memo.CaretPosition(), 0);
}

TEST_F(MemoEditTest, KeyboardEditing)
{
    memo.setFocus();
    Type(QStringLiteral("ab c"));
    EXPECT_EQ(memo.Text(), QStringLiteral("ab c"));
    EXPECT_EQ(memo.CaretPosition(), 4);
    // From 4 the caret steps to 3, and Backspace takes the space at 2, which joins "ab" and "c".
    Key(Qt::Key_Left);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo.Text(), QStringLiteral("abc"));
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(memo.Text(), QStringLiteral("bc"));
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    Type(QStringLiteral("d"));
    EXPECT_EQ(memo.Text(), QStringLiteral("bc\nd"));
    // The caret is after "d" at 4, one character into the second line, so Up lands one character
    // into "bc", at 1. Shift+End then selects the "c" alone, and the "x" typed next replaces it.
    Key(Qt::Key_Up);
    EXPECT_EQ(memo.CaretPosition(), 1);
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(memo.SelStart(), 1);
    EXPECT_EQ(memo.SelLength(), 1);
    Type(QStringLiteral("x"));
    EXPECT_EQ(memo.Text(), QStringLiteral("bx\nd"));
    Key(Qt::Key_Home, Qt::ControlModifier);
    // By word: to the end of the line's last word, then over the line break.
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    // From 0 the first step ends after "bx" at 2, and the second takes only the line break, to 3.
    // Both extend the same selection, which is why its start is still 0 afterwards.
    EXPECT_EQ(memo.SelLength(), 2);
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo.SelLength(), 3);
    EXPECT_EQ(memo.SelStart(), 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(memo.CaretPosition(), 4);
    EXPECT_EQ(memo.SelLength(), 0);

    // Deleting by word: a selection goes as a whole, else the word before or after the caret.
    struct WordDelete
    {
        const char* text;
        qsizetype selStart, selLength;
        int key;
        const char* result;
    } deletes[] = {
        {" 12 345 6", 4, 0, Qt::Key_Backspace, " 345 6"},
        {" 12 345 6", 4, 0, Qt::Key_Delete, " 12 6"},
        {" 12 345 6", 2, 4, Qt::Key_Backspace, " 15 6"},
        {" 12 345 6", 2, 4, Qt::Key_Delete, " 15 6"},
    };
    // With the caret at 4, before "345", Backspace takes units 1 to 4, "12 ", and Delete takes 4
    // to 8, "345 ": the spaces after a word go with it. The selection from 2 to 6 is "2 34", and
    // either key removes just that, leaving " 15 6".
    for (const WordDelete& d : deletes) {
        memo.SetText(QString::fromUtf8(d.text));
        memo.SetSelStart(d.selStart);
        memo.SetSelLength(d.selLength);
        Key(d.key, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), QString::fromUtf8(d.result)) << d.selStart << " " << d.key;
    }
}

TEST_F(MemoEditTest, UndoRedoAndClipboard)
{
    memo.setFocus();
    memo.SetText(QStringLiteral(" 1 2"));
    memo.SetSelStart(4);
    // The three typed characters form one undo step and the Backspace another. The first undo
    // brings back the "4", the second removes " 34" at once, and the redo puts the whole run in
    // again.
    Type(QStringLiteral(" 34"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 3"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 34"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2"));
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 34"));
    // Moving the caret away and back ends a run of typing.
    Key(Qt::Key_Left);
    Key(Qt::Key_Right);
    // Were the run still open, the undo after this would take " 34" away together with the "5".
    Type(QStringLiteral("5"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 34"));

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo.SelLength(), memo.Length());
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" 1 2 34"));
    memo.SetSelStart(1);
    memo.SetSelLength(2);
    Key(Qt::Key_X, Qt::ControlModifier);
    // Cutting units 1 to 3 takes "1 " out of " 1 2 34". Pasted at the end it follows "34"
    // directly, which gives the "341 " below.
    EXPECT_EQ(memo.Text(), QStringLiteral(" 2 34"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1 "));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 2 341 "));
}

TEST_F(MemoEditTest, AccessibleTextInterface)
{
    memo.setAccessibleName(QStringLiteral("Вывод"));
    memo.SetText(QStringLiteral(" 7 2 -2 9"));
    memo.SetSelStart(3);
    memo.SetSelLength(5);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Вывод"));
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 9);
    EXPECT_EQ(text->text(0, 9), QStringLiteral(" 7 2 -2 9"));
    EXPECT_EQ(text->cursorPosition(), 8);
    // Both start at -1, an answer that cannot pass for the expected one, so a call that fills in
    // neither is noticed. The end is exclusive: units 3 to 7 are selected and 8 is reported, the
    // same offset as the cursor.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);
}

TEST_F(MemoEditTest, AScreenReaderReadsTheShownLinesOneByOne)
{
    // One printed line of many values wraps onto many shown lines; a screen reader asking for
    // the line at, before or after an offset gets one of those, not the whole text.
    memo.SetText(LongText());
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&memo)->textInterface();
    ASSERT_NE(text, nullptr);
    // Preset to -2 because -1 is a real answer here, the one for no such line.
    int start = -2, end = -2;
    const QString first = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    ASSERT_EQ(start, 0);
    ASSERT_GT(end, 0);
    ASSERT_LT(end, 200);
    EXPECT_EQ(first, memo.TextRange(0, end));
    // The end of the first line is also the start of the second, and its box is exactly one row
    // lower. This ties the accessible line to the wrap that is drawn.
    EXPECT_EQ(memo.CharacterRect(end).top(),
              memo.CharacterRect(0).top() + memo.CharacterRect(0).height());

    // The next queries overwrite start and end, so the boundary is kept apart for comparing with
    // them.
    const int firstEnd = end;
    const QString second = text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end);
    // Neighbouring lines share their boundary, without a gap or an overlap, so a reader going from
    // line to line misses no character and repeats none.
    EXPECT_EQ(start, firstEnd);
    EXPECT_EQ(second, memo.TextRange(start, end));
    int atStart = -2, atEnd = -2;
    text->textAtOffset(firstEnd + 1, QAccessible::LineBoundary, &atStart, &atEnd);
    EXPECT_EQ(std::pair(atStart, atEnd), std::pair(start, end));
    EXPECT_EQ(text->textBeforeOffset(firstEnd + 1, QAccessible::LineBoundary, &start, &end), first);
    EXPECT_EQ(std::pair(start, end), std::pair(0, firstEnd));

    // Nothing before the first line, nothing after the last.
    EXPECT_TRUE(text->textBeforeOffset(3, QAccessible::LineBoundary, &start, &end).isEmpty());
    EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));
    const int length = text->characterCount();
    EXPECT_TRUE(text->textAfterOffset(length, QAccessible::LineBoundary, &start, &end).isEmpty());
    EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));
    // An offset equal to the length lies after the last character, where the caret can stand, and
    // it still belongs to the last line.
    const QString last = text->textAtOffset(length, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(end, length);
    EXPECT_EQ(last, memo.TextRange(start, length));
}

TEST_F(MemoEditTest, MouseSelectsAndInputMethodCommits)
{
    memo.setFocus();
    memo.SetText(QStringLiteral(" 7 2 -2 9"));
    Mouse(QEvent::MouseButtonPress, At(3));
    Mouse(QEvent::MouseMove, At(7));
    Mouse(QEvent::MouseButtonRelease, At(7));
    EXPECT_EQ(memo.SelStart(), 3);
    EXPECT_EQ(memo.SelLength(), 4);
    EXPECT_EQ(memo.CaretPosition(), 7);

    Mouse(QEvent::MouseButtonPress, At(1));
    Mouse(QEvent::MouseButtonRelease, At(1));
    // The click before left the anchor at 1, and a press with Shift moves the caret only, so units
    // 1 to 5 are selected.
    Mouse(QEvent::MouseButtonPress, At(5), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, At(5), Qt::ShiftModifier);
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("7 2 "));

    // The minus sign belongs to the word, so the double-click takes units 5 to 7. The button is
    // not released, and the moves below continue this press.
    Mouse(QEvent::MouseButtonDblClick, At(6));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("-2"));
    // Dragging on from a double-click goes by whole words and keeps the first one.
    Mouse(QEvent::MouseMove, At(1));
    // The selection runs from the far end of the first word, 7, to the start of the word under the
    // pointer, 1. Had the anchor stayed at 5, dragging to the left would have lost "-2".
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("7 2 -2"));
    EXPECT_EQ(memo.CaretPosition(), 1);
    Mouse(QEvent::MouseMove, At(8));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("-2 9"));
    Mouse(QEvent::MouseButtonRelease, At(8));
    // After the release a move is no longer a drag and must leave the selection as it is.
    Mouse(QEvent::MouseMove, At(1));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("-2 9"));
    // This selects "-2" again, so the committed text replaces units 5 to 7 and the caret ends at
    // 6, after the one unit put in.
    Mouse(QEvent::MouseButtonDblClick, At(6));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ё"));
    QCoreApplication::sendEvent(&memo, &commit);
    EXPECT_EQ(memo.Text(), QStringLiteral(" 7 2 ё 9"));
    EXPECT_EQ(memo.CaretPosition(), 6);
}

TEST_F(MemoEditTest, ADoubleClickOnCrLfSelectsTheWholeLineBreak)
{
    memo.SetText(QStringLiteral("ab\r\ncd"));
    // The added 20 pixels move the point past the end of "ab", where the line break is what can be
    // selected.
    Mouse(QEvent::MouseButtonDblClick, At(2) + QPointF(20, 0));
    Mouse(QEvent::MouseButtonRelease, At(2) + QPointF(20, 0));
    EXPECT_EQ(memo.SelStart(), 2);
    EXPECT_EQ(memo.SelLength(), 2);
    // Typing over it replaces both units, leaving no lone LF behind.
    Type(QStringLiteral("x"));
    EXPECT_EQ(memo.Text(), QStringLiteral("abxcd"));
}

TEST_F(MemoEditTest, ContextMenuEntriesFollowTheState)
{
    memo.SetText(QStringLiteral(" 1 2"));
    auto enabled = [&](const char* name) {
        // A menu is built for each question and so shows the state of that moment. It has no
        // parent, and the pointer deletes it. An entry that is not found counts as disabled, but
        // the entries for copy and undo are both expected enabled further on, which shows that
        // they exist.
        std::unique_ptr<QMenu> menu(memo.CreateContextMenu(nullptr));
        QAction* action = menu->findChild<QAction*>(QString::fromUtf8(name));
        return action && action->isEnabled();
    };
    EXPECT_FALSE(enabled("Копировать"));
    EXPECT_FALSE(enabled("Отменить"));
    EXPECT_TRUE(enabled("Выделить все"));
    memo.SetSelStart(1);
    memo.SetSelLength(2);
    EXPECT_TRUE(enabled("Копировать"));
    EXPECT_TRUE(enabled("Вырезать"));
    // One cut supplies what both entries below need: an edit to undo and text on the clipboard to
    // paste.
    memo.Cut();
    EXPECT_TRUE(enabled("Отменить"));
    EXPECT_TRUE(enabled("Вставить"));
}

TEST_F(MemoEditTest, NavigationKeysScrollTheCaretIntoView)
{
    memo.setFocus();
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(memo.CaretPosition(), memo.Length());
    EXPECT_EQ(bar->value(), bar->maximum());
    const int bottom = bar->value();
    Key(Qt::Key_PageUp);
    EXPECT_LT(bar->value(), bottom);
    EXPECT_LT(memo.CaretPosition(), memo.Length());
    // Two presses after a single PageUp have to end on the same last position and not run past it.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bottom);
    Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 0);
    // With the caret at 0 this asks for the whole length. It therefore also shows that paging up
    // and down had brought the caret back to the very end of the text, from where the selection
    // was extended.
    EXPECT_EQ(memo.SelLength(), memo.Length() - memo.CaretPosition());
    EXPECT_EQ(memo.CaretPosition(), 0);
}

TEST_F(MemoEditTest, DragBeyondAnEdgeKeepsScrolling)
{
    memo.setFocus();
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    QWidget* view = memo.viewport();
    Mouse(QEvent::MouseButtonPress, QPointF(10, 10));
    const qsizetype anchor = memo.CaretPosition();
    // One move below the bottom edge, then the pointer rests there.
    Mouse(QEvent::MouseMove, QPointF(100, view->height() + 20));
    // Read after the move event, so a scroll caused by that event itself is not counted. The
    // further lines awaited next can only come from the control scrolling on its own while the
    // pointer rests.
    const int moved = bar->value();
    EXPECT_TRUE(WaitUntil([&] { return bar->value() > moved + 2; }));
    EXPECT_EQ(memo.SelStart(), anchor);
    // The caret follows on the last fully shown line.
    const QRect caret = memo.CharacterRect(memo.CaretPosition());
    // The caret's row ends inside the viewport, and one more row would reach its bottom edge or
    // pass it, so no fully shown line lies below the caret's.
    EXPECT_LT(caret.bottom(), view->height());
    EXPECT_GE(caret.bottom() + caret.height(), view->height());

    // Back inside, the scrolling stops; above the top edge it runs the other way.
    Mouse(QEvent::MouseMove, QPointF(100, view->height() / 2));
    const int inside = bar->value();
    HandleEventsFor(200);
    EXPECT_EQ(bar->value(), inside);
    Mouse(QEvent::MouseMove, QPointF(100, -5));
    EXPECT_TRUE(WaitUntil([&] { return bar->value() < inside; }));
    Mouse(QEvent::MouseButtonRelease, QPointF(100, -5));
    // The value is read after the release and must then stay, although the pointer was left above
    // the edge where scrolling had been running. The selection made by the drag remains.
    const int released = bar->value();
    HandleEventsFor(200);
    EXPECT_EQ(bar->value(), released);
    EXPECT_GT(memo.SelLength(), 0);
}

TEST_F(MemoEditTest, TripleClickSelectsTheShownLine)
{
    memo.setFocus();
    QWidget* view = memo.viewport();
    auto click = [&](QEvent::Type type, QPoint p) {
        Mouse(type, p);
        Mouse(QEvent::MouseButtonRelease, p);
    };
    // Qt delivers a third click as an ordinary press after the double-click event, so the control
    // has to recognise it by itself. The three follow at one point without a pause.
    auto tripleClick = [&](QPoint p) {
        click(QEvent::MouseButtonPress, p);
        click(QEvent::MouseButtonDblClick, p);
        click(QEvent::MouseButtonPress, p);
    };
    memo.SetText(QStringLiteral("ab cd\nef gh"));
    tripleClick(memo.CharacterRect(4).center());
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("ab cd"));
    tripleClick(memo.CharacterRect(7).center());
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("ef gh"));

    // A wrapped line: from its start to its end, the caret staying on it.
    memo.SetText(LongText());
    // A row's height below the middle of the first character lies on the second shown line, which
    // here comes from wrapping and not from a line break.
    const QPoint second =
        memo.CharacterRect(0).center() + QPoint(0, memo.CharacterRect(0).height());
    tripleClick(second);
    const qsizetype start = memo.PositionAt(QPoint(0, second.y()));
    const qsizetype end = memo.PositionAt(QPoint(view->width(), second.y()));
    EXPECT_EQ(memo.SelStart(), start);
    EXPECT_EQ(memo.SelLength(), end - start);
    // The end of a wrapped line is the same offset as the start of the next one. The caret has to
    // be placed on the line that was clicked, not one row lower.
    EXPECT_EQ(memo.CharacterRect(memo.CaretPosition()).center().y(), second.y());
    // A later single click is a plain click again.
    click(QEvent::MouseButtonPress, second);
    EXPECT_EQ(memo.SelLength(), 0);
}

TEST_F(MemoEditTest, ScrollRangeEndsOnTheLastLineAfterResizesAndAppends)
{
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    // The last line is shown whole, and nothing is left below it.
    auto lastLineAtTheBottom = [&] {
        // Scrolls to the end on each call, because the maximum may have grown since the last one.
        // The last row must then end inside the viewport with less than one more row of space
        // below it, which catches a range that is too short as well as one that is too long.
        bar->setValue(bar->maximum());
        const QRect end = memo.CharacterRect(memo.Length());
        const int height = memo.viewport()->height();
        return end.bottom() < height && end.bottom() + end.height() >= height;
    };
    // Width and height change both apart and together, so a size changes the wrapping, the number
    // of rows that fit, or both. The text is not reset between sizes and grows by 1500 units at
    // each.
    const QSize sizes[] = {{601, 297}, {300, 297}, {900, 200}, {601, 40}, {120, 500}, {601, 297}};
    for (const QSize& size : sizes) {
        memo.resize(size);
        EXPECT_TRUE(lastLineAtTheBottom()) << size.width() << "x" << size.height();
        for (int i = 0; i < 300; ++i)
            memo.Append(u" -999");
        EXPECT_TRUE(WaitUntil(lastLineAtTheBottom)) << "appended at " << size.width();
    }
}

TEST_F(MemoEditTest, ClickOnTheTopMarginHitsTheFirstShownLine)
{
    memo.setFocus();
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    for (int top : {0, 5}) {
        bar->setValue(top);
        Mouse(QEvent::MouseButtonPress, QPointF(200, 0));
        EXPECT_EQ(bar->value(), top);
        const QRect caret = memo.CharacterRect(memo.CaretPosition());
        EXPECT_GE(caret.top(), 0) << top;
        EXPECT_LT(caret.top(), caret.height()) << top;
        // The horizontal position of the click still counts: the caret goes near x 200 and not to
        // the start of the line.
        EXPECT_GT(caret.left(), 100) << top;
    }
}

TEST_F(MemoEditTest, CaretAfterOverhangingSpacesStaysInView)
{
    memo.setFocus();
    memo.SetText(QStringLiteral("wwwwww  ").repeated(25));
    // At some width the spaces that end the first line reach past the right edge.
    for (int width = 150; width < 190; ++width) {
        memo.resize(width, 100);
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_End);
        const QRect caret = memo.CharacterRect(memo.CaretPosition());
        EXPECT_LE(caret.right(), memo.viewport()->width() - 1) << width;
        // The caret after End stays on the first line. Moving it to the start of the second would
        // also keep it within the width, so the check above alone would not notice.
        EXPECT_LT(caret.top(), caret.height()) << width;
    }
}

TEST_F(MemoEditTest, CrLfAndSurrogatePairsAreOneCaretStep)
{
    memo.setFocus();
    struct Case
    {
        // The CR LF pair takes units 2 and 3 and the emoji's surrogate pair units 1 and 2. A step
        // from 2 in "ab\r\ncd" therefore lands on 4, and Backspace from there removes both units,
        // giving "abcd" with the caret at 2.
        const char16_t* text;
        qsizetype caret;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* after;
        qsizetype caretAfter, selLength;
    } cases[] = {
        {u"ab\r\ncd", 2, Qt::Key_Right, Qt::NoModifier, u"ab\r\ncd", 4, 0},
        {u"ab\r\ncd", 4, Qt::Key_Left, Qt::NoModifier, u"ab\r\ncd", 2, 0},
        {u"ab\r\ncd", 2, Qt::Key_Right, Qt::ShiftModifier, u"ab\r\ncd", 4, 2},
        {u"ab\r\ncd", 4, Qt::Key_Backspace, Qt::NoModifier, u"abcd", 2, 0},
        {u"ab\r\ncd", 2, Qt::Key_Delete, Qt::NoModifier, u"abcd", 2, 0},
        {u"a\U0001F600b", 1, Qt::Key_Right, Qt::NoModifier, u"a\U0001F600b", 3, 0},
        {u"a\U0001F600b", 3, Qt::Key_Left, Qt::ShiftModifier, u"a\U0001F600b", 1, 2},
        {u"a\U0001F600b", 3, Qt::Key_Backspace, Qt::NoModifier, u"ab", 1, 0},
        {u"a\U0001F600b", 1, Qt::Key_Delete, Qt::NoModifier, u"ab", 1, 0},
    };
    for (const Case& c : cases) {
        memo.SetText(QString::fromUtf16(c.text));
        memo.SetSelStart(c.caret);
        Key(c.key, c.modifiers);
        EXPECT_EQ(memo.Text(), QString::fromUtf16(c.after)) << c.caret << " " << c.key;
        EXPECT_EQ(memo.CaretPosition(), c.caretAfter) << c.caret << " " << c.key;
        EXPECT_EQ(memo.SelLength(), c.selLength) << c.caret << " " << c.key;
    }
}

// As in a stock text edit, an undo leaves the caret after the text it brought back, without a
// selection of it, and a redo after the text it put in again.
TEST_F(MemoEditTest, UndoLeavesTheCaretAfterWhatCameBack)
{
    memo.setFocus();
    struct Case
    {
        const char* what;
        qsizetype start, length; // the selection before the edit (a negative length: backward)
        int key;
        const char* after;
        qsizetype caretAfterUndo, caretAfterRedo;
    } cases[] = {
        {"cut", 3, 2, Qt::Key_X, " 1 3", 5, 3},
        {"cut of a backward selection", 5, -2, Qt::Key_X, " 1 3", 5, 3},
        {"paste over a selection", 3, 2, Qt::Key_V, " 1 xyz3", 5, 6},
        {"paste over a backward selection", 5, -2, Qt::Key_V, " 1 xyz3", 5, 6},
        {"paste at the caret", 3, 0, Qt::Key_V, " 1 xyz2 3", 3, 6},
    };
    for (const Case& c : cases) {
        memo.SetText(QStringLiteral(" 1 2 3"));
        memo.SetSelStart(c.start);
        memo.SetSelLength(c.length);
        // Set in each round, since a cut leaves its own text on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        Key(c.key, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), QString::fromUtf8(c.after)) << c.what;
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), QStringLiteral(" 1 2 3")) << c.what;
        // For the cut of "2 " at 3 to 5 the undo puts the caret at 5, whichever way the selection
        // ran, and the redo at 3. A paste at a bare caret brings nothing back when undone, so the
        // caret returns to 3, where the paste had begun.
        EXPECT_EQ(memo.CaretPosition(), c.caretAfterUndo) << c.what;
        EXPECT_EQ(memo.SelLength(), 0) << c.what;
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(memo.Text(), QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(memo.CaretPosition(), c.caretAfterRedo) << c.what;
        EXPECT_EQ(memo.SelLength(), 0) << c.what;
    }
}

// A paste of many screens wraps at once only the lines around its ends; the rest is wrapped
// when asked for or while idle. Every line asked for meanwhile is the full wrap's, and the view
// stays on its text as the lines above it are wrapped.
TEST_F(MemoEditTest, ALargePasteAnswersAsTheFullWrapWhileItsLinesAreWrappedLater)
{
    // Mixes Latin words, numbers and Hebrew words with a line break now and then, so wrapping has
    // to cope with changes of direction and with paragraphs of several lines.
    QString paste;
    for (int i = 0; paste.size() < 200000; ++i)
        paste += QStringLiteral("word%1 %2 \u05E9\u05DC\u05D5\u05DD%3")
                     .arg(i)
                     .arg(i * 7 % 1000)
                     .arg(i % 17 == 0 ? u"\n" : u" ");
    memo.SetText(LongText());
    // Pasting in the middle leaves old lines on both sides, so lines above, inside and below the
    // paste can be compared.
    const qsizetype at = memo.Length() / 2;
    memo.SetSelStart(at);
    memo.setFocus();
    ASSERT_TRUE(memo.InsertText(paste));
    QString whole = LongText();
    whole.insert(at, paste);
    // The reference: a second control of the same size that gets the finished text in one call. It
    // is a child of the fixture's window but lives on the stack, and it is destroyed first, which
    // takes it off its parent's list of children.
    MemoEdit full;
    full.setParent(&window);
    full.setGeometry(memo.geometry());
    full.show();
    full.SetText(whole);
    QCoreApplication::processEvents();

    // The caret, at the paste's end, is in view on its line.
    const QRect caret = memo.CharacterRect(memo.CaretPosition());
    EXPECT_TRUE(memo.viewport()->rect().contains(caret.center()));
    const qsizetype top = memo.PositionAt(QPoint(4, 4));
    for (qsizetype pos :
         {qsizetype(0), at + 1, memo.CaretPosition(), at + paste.size() / 3, at + paste.size() / 2,
          at + paste.size() - 1, whole.size() - 5, whole.size()})
        EXPECT_EQ(memo.LineRangeAt(pos), full.LineRangeAt(pos)) << pos;
    // The questions above reached lines far above the view. Wrapping those changes how many lines
    // come before the view, and the text at its top must still be the same.
    EXPECT_EQ(memo.PositionAt(QPoint(4, 4)), top);

    // Once all is wrapped, the scroll range is the full wrap's and the view still on its text.
    QScrollBar* bar = memo.verticalScrollBar();
    // Equal maxima mean that both controls count the same number of lines, the sign that the
    // wrapping left for later is done.
    EXPECT_TRUE(WaitUntil([&] { return bar->maximum() == full.verticalScrollBar()->maximum(); }));
    EXPECT_EQ(memo.PositionAt(QPoint(4, 4)), top);
    for (qsizetype pos = 0; pos <= whole.size(); pos += 997)
        ASSERT_EQ(memo.LineRangeAt(pos), full.LineRangeAt(pos)) << pos;
}

// Records the area of each paint of a widget.
class PaintedArea : public QObject
{
  public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    QRegion area;

  protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            area += static_cast<QPaintEvent*>(e)->region();
        // The event is only noted and passed on, so the widget still paints. Returning true would
        // swallow the paint, and the pixels would not change.
        return false;
    }
};

// An edit repaints only the lines it changed, and everything it changed: typing within a line,
// typing that pushes a word to the next line or pulls one back, and a first strong letter that
// turns the paragraph's direction.
TEST_F(MemoEditTest, AnEditRepaintsEverythingItChanges)
{
    struct Case
    {
        const char* name;
        qsizetype at;
        QString typed;
        int key;
    };
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("alpha beta gamma %1 delta epsilon ").arg(i);
    QString digits = QStringLiteral("\n");
    for (int i = 0; i < 120; ++i)
        digits += QStringLiteral("%1 ").arg(i * 37);
    // The offset just after the last number and before the "\nend" added next. That paragraph
    // holds only digits and spaces, none of them strong letters, so a Hebrew letter typed here
    // decides its direction and moves all its lines.
    const qsizetype digitsEnd = text.size() + digits.size();
    digits += QStringLiteral("\nend");
    const Case cases[] = {
        {"typing inside a line", 20, QStringLiteral("x"), Qt::Key_X},
        {"a word pushed down", 0, QStringLiteral("wwwwwwwwwwwwwwwwwwwwww "), Qt::Key_W},
        {"a word pulled back", 0, {}, Qt::Key_Delete},
        {"a paragraph turned right to left", digitsEnd, QStringLiteral("\u05D0"), 0},
    };
    for (const Case& c : cases) {
        memo.SetText(text + digits);
        memo.setFocus();
        memo.SetSelStart(c.at);
        QCoreApplication::processEvents();
        // Delete needs something to shorten: a long word is typed at the start, and the caret is
        // then put back before it. All this is painted before the first picture is taken.
        if (c.key == Qt::Key_Delete)
            Type(QStringLiteral("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwww "));
        memo.SetSelStart(c.at);
        QCoreApplication::processEvents();
        // Taken before the recorder is installed, because a grab paints the whole widget and would
        // add all of it to the area. For the same reason the area is copied before the second
        // picture.
        const QImage before = memo.viewport()->grab().toImage();
        PaintedArea painted(memo.viewport());
        if (c.key == Qt::Key_Delete)
            Key(Qt::Key_Delete);
        else
            Type(c.typed);
        // Lets the pending repaint run, so that its region is recorded.
        QCoreApplication::processEvents();
        const QRegion area = painted.area;
        painted.area = {};
        memo.viewport()->removeEventFilter(&painted);
        const QImage after = memo.viewport()->grab().toImage();
        ASSERT_EQ(before.size(), after.size());
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++changed;
                    ASSERT_TRUE(area.contains(QPoint(x, y)))
                        << c.name << ": (" << x << ", " << y << ") changed unpainted";
                }
        // A case that altered no pixel would pass the loop without testing anything.
        EXPECT_GT(changed, 0) << c.name;
    }
}

// A long paste is kept once, in the text; undo reads it back from there, and redo puts it back,
// also after typing and deleting around it.
TEST_F(MemoEditTest, UndoAndRedoOfALongPasteOverASelection)
{
    memo.setFocus();
    memo.SetText(QStringLiteral("head middle tail"));
    QString pasted;
    for (int i = 0; pasted.size() < 10000; ++i)
        pasted += QStringLiteral("%1 ").arg(i);
    QGuiApplication::clipboard()->setText(pasted);
    memo.SetSelStart(5);
    memo.SetSelLength(6);
    Key(Qt::Key_V, Qt::ControlModifier);
    const QString afterPaste = QStringLiteral("head ") + pasted + QStringLiteral(" tail");
    ASSERT_EQ(memo.Text(), afterPaste);
    // After the paste the caret stands at its end, so "xy" goes between the pasted text and "
    // tail". Deleting the "h" afterwards shifts the pasted text by one unit from where it was put
    // in, and undo has to find it all the same.
    Type(QStringLiteral("xy"));
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    const QString edited = QStringLiteral("ead ") + pasted + QStringLiteral("xy tail");
    ASSERT_EQ(memo.Text(), edited);
    // The steps come back last first: the deleted "h", the typed "xy", then the paste, whose undo
    // also restores the "middle" it had replaced.
    for (const QString& expected : {QStringLiteral("head ") + pasted + QStringLiteral("xy tail"),
                                    afterPaste, QStringLiteral("head middle tail")}) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), expected);
    }
    for (const QString& expected :
         {afterPaste, QStringLiteral("head ") + pasted + QStringLiteral("xy tail"), edited}) {
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(memo.Text(), expected);
    }
    // A second round of undo after the redo shows that the redo left steps that can be undone
    // again, the long paste included.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral("head middle tail"));
}
