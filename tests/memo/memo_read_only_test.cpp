// A read-only control: nothing the user does edits the text, everything else still works.
#include "memo_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <memory>

namespace {

// Starts the tests from one state: 17 units of text, read-only, focused, with one step to undo and
// one to redo. The history has to be there so that a blocked Undo or Redo can be told from one
// that had nothing to do.
class MemoReadOnlyTest : public MemoEditTest
{
  protected:
    // A text with an undo and a redo step, made read-only.
    MemoReadOnlyTest()
    {
        memo.setFocus();
        memo.SetText(QStringLiteral("alpha beta\ngamma"));
        // The caret goes to the end, so both insertions append: gamma becomes gamma1, then
        // gamma12.
        memo.SetSelStart(memo.Length());
        memo.InsertText(QStringLiteral("1"));
        memo.InsertText(QStringLiteral("2"));
        // Takes back only the 2, since the two insertions are separate steps. This has to come
        // before SetReadOnly, because a read-only control ignores Undo.
        memo.Undo();
        memo.SetReadOnly(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    }

    QVariant ImQuery(Qt::InputMethodQuery query) const
    {
        // Called through QWidget, where inputMethodQuery is public; the call is virtual, so an
        // override in the control still answers.
        return static_cast<const QWidget&>(memo).inputMethodQuery(query);
    }
    std::unique_ptr<QMenu> Menu()
    {
        // The menu gets no parent to delete it, so the caller owns it through the pointer.
        return std::unique_ptr<QMenu>(memo.CreateContextMenu(nullptr));
    }

    const QString original = QStringLiteral("alpha beta\ngamma1");
};

TEST_F(MemoReadOnlyTest, NoEditOfTheUserReachesTheText)
{
    ASSERT_TRUE(memo.ReadOnly());
    ASSERT_EQ(memo.Text(), original);
    struct Edit
    {
        const char* name;
        std::function<void()> run;
    };
    // Builds a table entry that presses the key and expects the control to leave it to the parent.
    // The inner lambda copies k, m and typed because it runs after this call has returned; typed
    // points to a string literal, which lives on.
    auto key = [this](int k, Qt::KeyboardModifiers m = Qt::NoModifier, const char* typed = "") {
        return [=, this] { EXPECT_FALSE(Key(k, m, QString::fromUtf8(typed))) << "taken"; };
    };
    const Edit edits[] = {
        {"typing", key(Qt::Key_X, Qt::NoModifier, "x")},
        {"typing with Shift", key(Qt::Key_X, Qt::ShiftModifier, "X")},
        {"Space", key(Qt::Key_Space, Qt::NoModifier, " ")},
        {"Backspace", key(Qt::Key_Backspace)},
        {"Shift+Backspace", key(Qt::Key_Backspace, Qt::ShiftModifier)},
        {"Ctrl+Backspace", key(Qt::Key_Backspace, Qt::ControlModifier)},
        {"Delete", key(Qt::Key_Delete)},
        {"Ctrl+Delete", key(Qt::Key_Delete, Qt::ControlModifier)},
        {"Shift+Delete", key(Qt::Key_Delete, Qt::ShiftModifier)},
        {"Enter", key(Qt::Key_Return, Qt::NoModifier, "\r")},
        {"keypad Enter", key(Qt::Key_Enter, Qt::KeypadModifier, "\r")},
        {"Shift+Enter", key(Qt::Key_Return, Qt::ShiftModifier, "\r")},
        // Tab never types: it moves the focus on, in either mode.
        {"Tab",
         [this] {
             Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
             // Brings the focus back, so that the entries after this one still run on a focused
             // control.
             memo.setFocus();
         }},
        {"Ctrl+V", key(Qt::Key_V, Qt::ControlModifier)},
        {"Shift+Insert", key(Qt::Key_Insert, Qt::ShiftModifier)},
        {"Ctrl+X", key(Qt::Key_X, Qt::ControlModifier)},
        {"Ctrl+Z", key(Qt::Key_Z, Qt::ControlModifier)},
        {"Ctrl+Shift+Z", key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)},
        {"Ctrl+Y", key(Qt::Key_Y, Qt::ControlModifier)},
        {"input method commit",
         [this] {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("ё"));
             QCoreApplication::sendEvent(&memo, &commit);
         }},
        {"input method replacement",
         [this] {
             QInputMethodEvent replace;
             // Asks to replace the one unit before the caret: with the caret alone at 6, that is
             // the space at 5.
             replace.setCommitString(QStringLiteral("ё"), -1, 1);
             QCoreApplication::sendEvent(&memo, &replace);
         }},
        {"middle-click paste",
         [this] {
             // Only some platforms have a separate mouse selection; where there is none, the click
             // is still sent.
             if (QGuiApplication::clipboard()->supportsSelection())
                 QGuiApplication::clipboard()->setText(QStringLiteral("sel"),
                                                       QClipboard::Selection);
             Mouse(QEvent::MouseButtonPress, At(2), {}, Qt::MiddleButton);
             Mouse(QEvent::MouseButtonRelease, At(2), {}, Qt::MiddleButton);
         }},
        {"drop of text",
         [this] {
             QMimeData data;
             data.setText(QStringLiteral("dropped"));
             // The event keeps only a pointer to data, which is enough because sendEvent returns
             // after the drop has been handled.
             QDropEvent drop(At(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(memo.viewport(), &drop);
         }},
        {"every context menu entry",
         [this] {
             const std::unique_ptr<QMenu> menu = Menu();
             // This also triggers copying and selecting all, so it may change the selection and
             // the clipboard. The loop below sets the selection anew before each edit.
             for (QAction* action : menu->actions())
                 action->trigger();
         }},
        {"Cut",
         [this] {
             // A known text goes on the clipboard first, as the menu entry above may have left
             // beta there. A Cut that copied without deleting would then show.
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             memo.Cut();
             EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pasted")) << "copied";
         }},
        {"Paste", [this] { memo.Paste(); }},
        {"DeleteSelection", [this] { memo.DeleteSelection(); }},
        {"InsertText", [this] { EXPECT_FALSE(memo.InsertText(QStringLiteral("z"))); }},
        {"Undo", [this] { memo.Undo(); }},
        {"Redo", [this] { memo.Redo(); }},
    };
    // Each with a selection and with the caret alone inside the text.
    for (const qsizetype selected : {4, 0}) {
        for (const Edit& edit : edits) {
            // Reset before each edit, so that no entry depends on the one before it. A length of 4
            // selects beta, units 6 to 9; a length of 0 leaves the caret before the b.
            memo.SetSelStart(6);
            memo.SetSelLength(selected);
            edit.run();
            EXPECT_EQ(memo.Text(), original) << edit.name << ", selected " << selected;
            // Both stay true in read-only mode: the history is kept, though Undo and Redo don't
            // act on it.
            EXPECT_TRUE(memo.CanUndo()) << edit.name;
            EXPECT_TRUE(memo.CanRedo()) << edit.name;
        }
    }

    // The history was kept as it stood: editable again, redo and undo take the same steps.
    memo.SetReadOnly(false);
    memo.Redo();
    EXPECT_EQ(memo.Text(), QStringLiteral("alpha beta\ngamma12"));
    // The first Undo takes back the redone 2, the second the 1 from the constructor.
    memo.Undo();
    memo.Undo();
    EXPECT_EQ(memo.Text(), QStringLiteral("alpha beta\ngamma"));
    // Typed through key events, which the control takes again. The x lands at 16, where undoing
    // the 1 left the caret.
    Type(QStringLiteral("x"));
    EXPECT_EQ(memo.Text(), QStringLiteral("alpha beta\ngammax"));
}

TEST_F(MemoReadOnlyTest, CaretMovesSelectionCopyAndScrollingStillWork)
{
    struct Move
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        // What is expected after the key, pressed with the caret at 0. The line break is unit 10,
        // so Down lands on 11 and Shift+End selects 10 units, without the break; Ctrl+Shift+End
        // takes it in and selects all 17.
        qsizetype selStart, selLength, caret;
    } moves[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 0, 1},
        {Qt::Key_Right, Qt::ControlModifier, 6, 0, 6},
        {Qt::Key_Down, Qt::NoModifier, 11, 0, 11},
        {Qt::Key_End, Qt::ShiftModifier, 0, 10, 10},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0, 6, 6},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 0, 17, 17},
        {Qt::Key_A, Qt::ControlModifier, 0, 17, 17},
    };
    for (const Move& m : moves) {
        // Also drops the selection the row before it left, which the rows with an expected length
        // of 0 rely on.
        memo.SetSelStart(0);
        EXPECT_TRUE(Key(m.key, m.modifiers)) << m.key;
        EXPECT_EQ(memo.SelStart(), m.selStart) << m.key;
        EXPECT_EQ(memo.SelLength(), m.selLength) << m.key;
        EXPECT_EQ(memo.CaretPosition(), m.caret) << m.key;
    }

    // Copy copies a selection; with none it goes on to the parent (a box copies its text then).
    memo.SetSelStart(6);
    memo.SetSelLength(4);
    EXPECT_TRUE(Key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    // A marker that would be lost if Ctrl+C without a selection copied anything, even an empty
    // text.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    memo.SetSelStart(6);
    EXPECT_FALSE(Key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // The mouse: a drag, a double-click for a word, a triple-click for a shown line.
    Mouse(QEvent::MouseButtonPress, At(1));
    // At gives a point just inside the left edge of a character, so the drag runs from before unit
    // 1 to before unit 8 and selects the seven units between.
    Mouse(QEvent::MouseMove, At(8));
    Mouse(QEvent::MouseButtonRelease, At(8));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("lpha be"));
    Mouse(QEvent::MouseButtonDblClick, At(7));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("beta"));
    Mouse(QEvent::MouseButtonRelease, At(7));
    // A press at the same place soon after the double-click counts as the third click. It selects
    // the shown line without its break.
    Mouse(QEvent::MouseButtonPress, At(7));
    Mouse(QEvent::MouseButtonRelease, At(7));
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("alpha beta"));

    // The context menu offers copying and selecting only, and both work.
    std::unique_ptr<QMenu> menu = Menu();
    QStringList entries;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << action->text();
    EXPECT_EQ(entries, QStringList({QStringLiteral("Копировать"), QStringLiteral("Выделить все")}));
    // findChild looks actions up by object name, so they must carry their text as their name too.
    menu->findChild<QAction*>(QStringLiteral("Копировать"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha beta"));
    menu->findChild<QAction*>(QStringLiteral("Выделить все"))->trigger();
    // Select all includes the line break, unlike the triple-click.
    EXPECT_EQ(memo.SelLength(), memo.Length());

    // Programmatic changes of the whole text still work, and so does scrolling through it.
    memo.SetText(LongText());
    EXPECT_EQ(memo.Text(), LongText());
    // Append succeeds where InsertText is refused: read-only mode blocks insertion at the caret,
    // not changes the program makes to the whole text.
    EXPECT_TRUE(memo.Append(QStringLiteral(" 5")));
    EXPECT_TRUE(memo.Text().endsWith(QStringLiteral(" 5")));
    QScrollBar* bar = memo.verticalScrollBar();
    EXPECT_TRUE(Key(Qt::Key_PageDown));
    EXPECT_GT(bar->value(), 0);
    // The caret goes to the end of the text and the view must follow it, down to the bottom of the
    // scroll range.
    EXPECT_TRUE(Key(Qt::Key_End, Qt::ControlModifier));
    EXPECT_EQ(bar->value(), bar->maximum());
    memo.Clear();
    EXPECT_EQ(memo.Length(), 0);
}

TEST_F(MemoReadOnlyTest, TakesFocusAndShowsTheCaretButNoInputMethod)
{
    EXPECT_EQ(memo.focusPolicy(), Qt::StrongFocus);
    ASSERT_TRUE(memo.hasFocus());
    EXPECT_FALSE(ImQuery(Qt::ImEnabled).toBool());
    EXPECT_TRUE(ImQuery(Qt::ImReadOnly).toBool());
    EXPECT_FALSE(memo.testAttribute(Qt::WA_InputMethodEnabled));

    // The caret is painted as in an editable control, and only while focused.
    memo.SetSelStart(3);
    // Taken with the caret at 3, as the reference for the two comparisons below. Text and size
    // stay the same, so a difference can only come from how the control shows its state.
    const QImage readOnly = memo.viewport()->grab().toImage();
    memo.SetReadOnly(false);
    EXPECT_TRUE(ImQuery(Qt::ImEnabled).toBool());
    memo.SetSelStart(3);
    EXPECT_EQ(memo.viewport()->grab().toImage(), readOnly);
    memo.clearFocus();
    // Without focus the caret is gone, which also proves that the reference image had one.
    EXPECT_NE(memo.viewport()->grab().toImage(), readOnly);
}

// A composition under way when the control turns read-only is dropped, not committed later.
TEST_F(MemoReadOnlyTest, APendingCompositionIsDropped)
{
    // The fixture starts read-only, and a composition can only begin in an editable control.
    memo.SetReadOnly(false);
    memo.SetSelStart(0);
    QInputMethodEvent compose(QStringLiteral("ж"), {});
    QCoreApplication::sendEvent(&memo, &compose);
    const QImage composing = memo.viewport()->grab().toImage();
    memo.SetReadOnly(true);
    // The composed letter was shown but was never part of the text, so only the picture can tell
    // that it has gone.
    EXPECT_NE(memo.viewport()->grab().toImage(), composing);
    // The input method may still send its commit after the switch; it must not insert the letter
    // at 0.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ж"));
    QCoreApplication::sendEvent(&memo, &commit);
    EXPECT_EQ(memo.Text(), original);
}

TEST_F(MemoReadOnlyTest, AssistiveTechnologyReadsButCannotEdit)
{
    // Qt keeps and owns this interface, so it is not deleted here. The same pointer is asked again
    // after the mode changes, so its answers must follow the control's current mode.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_FALSE(iface->state().editable);
    EXPECT_EQ(iface->editableTextInterface(), nullptr);
    ASSERT_NE(iface->textInterface(), nullptr);
    EXPECT_EQ(iface->textInterface()->text(0, 5), QStringLiteral("alpha"));
    // The first argument is the index of the selection; 6 and 10 are its start and the offset
    // after its end.
    iface->textInterface()->setSelection(0, 6, 10);
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("beta"));
    memo.SetReadOnly(false);
    EXPECT_TRUE(iface->state().editable);
    EXPECT_NE(iface->editableTextInterface(), nullptr);
}

} // namespace
