/*
 * Checks when typed edits merge into one undo step and how steps pass between undo and redo. The
 * first test gives each case a fresh history holding typed text, applies the case's edits, then
 * drains the undo side and compares what comes back. The second walks a single history through
 * undo, redo, a new edit and a clear, so its checks depend on the order of the calls.
 */
#include "memo/edit_history.h"

#include <gtest/gtest.h>

namespace {
EditStep Typed(int64_t pos, std::u16string text)
{
    return {pos, u"", std::move(text), EditKind::Typing};
}

// The texts the undo steps take back, newest first.
std::vector<std::u16string> UndoAll(EditHistory& history)
{
    std::vector<std::u16string> taken;
    // A null step ends the loop, so the undo side is empty afterwards.
    while (const EditStep* step = history.TakeUndo())
        taken.push_back(step->inserted);
    return taken;
}
} // namespace

TEST(EditHistory, ARunOfTypingIsOneStep)
{
    using Steps = std::vector<std::u16string>;
    struct Case
    {
        const char* what;
        void (*second)(EditHistory&);
        Steps steps;
    } cases[] = {
        {"typing on at the end joins", [](EditHistory& h) { h.Record(Typed(2, u"c")); },
         Steps{u"abc"}},
        {"typing elsewhere does not", [](EditHistory& h) { h.Record(Typed(1, u"c")); },
         Steps{u"c", u"ab"}},
        {"a moved caret ends the run",
         [](EditHistory& h) {
             h.EndTypingRun();
             h.Record(Typed(2, u"c"));
         },
         Steps{u"c", u"ab"}},
        {"a paste is a step of its own",
         [](EditHistory& h) {
             h.Record({2, u"", u"c", EditKind::Other});
         },
         Steps{u"c", u"ab"}},
        {"typing over a selection is a step of its own",
         [](EditHistory& h) {
             // Position and kind match the joining case; only the removed text differs.
             h.Record({2, u"x", u"c", EditKind::Typing});
         },
         Steps{u"c", u"ab"}},
        {"typing after a paste starts a new run",
         [](EditHistory& h) {
             h.Record({2, u"", u"c", EditKind::Other});
             h.Record(Typed(3, u"d"));
         },
         Steps{u"d", u"c", u"ab"}},
        {"an undo ends the run",
         [](EditHistory& h) {
             h.Record(Typed(2, u"c"));
             h.TakeUndo();
             // The redo brings back "abc", which ends at 3, so the "d" typed there would join it
             // if the run were still open.
             h.TakeRedo();
             h.Record(Typed(3, u"d"));
         },
         Steps{u"d", u"abc"}},
        {"a redo with nothing to redo does not",
         [](EditHistory& h) {
             h.TakeRedo();
             h.Record(Typed(2, u"c"));
         },
         Steps{u"abc"}},
    };
    for (const Case& c : cases) {
        EditHistory history;
        history.Record(Typed(0, u"a"));
        // "a" at 0 and "b" at 1 form the run "ab", which ends at 2: a case that types at 2
        // continues it.
        history.Record(Typed(1, u"b"));
        c.second(history);
        EXPECT_EQ(UndoAll(history), c.steps) << c.what;
    }
}

TEST(EditHistory, UndoAndRedoMoveStepsBetweenTheStacks)
{
    EditHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.TakeUndo(), nullptr);
    history.Record({1, u"xy", u"", EditKind::Other});
    history.Record({0, u"", u"z", EditKind::Other});
    const EditStep* step = history.TakeUndo();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->inserted, u"z");
    step = history.TakeUndo();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->removed, u"xy");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    step = history.TakeRedo();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->removed, u"xy");
    // A new edit forgets what could be redone.
    history.Record(Typed(1, u"q"));
    EXPECT_FALSE(history.CanRedo());
    // The empty text is the redone removal of "xy", which inserted nothing.
    EXPECT_EQ(UndoAll(history), (std::vector<std::u16string>{u"q", u""}));
    // UndoAll has just made both steps redoable, so Clear has something to drop.
    history.Clear();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}
