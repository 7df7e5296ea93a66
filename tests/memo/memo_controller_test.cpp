#include "memo/memo_controller.h"
#include "memo/text_segmentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
// Every unit is 10 wide and every row 10 high, with no margin: a point's column and row are its
// coordinates over ten.
constexpr int Unit = 10;

// The view as the controller sees it, over a real wrap of the text at a fixed width per unit.
class FakeView : public MemoView
{
  public:
    FakeView(const WrapLayout& layout, SelectionModel& selection)
        : layout_(layout), selection_(selection)
    {
    }

    int64_t PositionAtPoint(QPoint p, bool* atLineEnd) const override
    {
        const int64_t row = p.y() < 0 ? top - 1 : top + p.y() / Unit;
        return PositionInLine(std::clamp<int64_t>(row, 0, layout_.LineCount() - 1), p.x(),
                              atLineEnd);
    }
    int64_t DragPositionAt(QPoint p, bool* atLineEnd) const override
    {
        return PositionAtPoint(p, atLineEnd);
    }
    int64_t VerticalMoveTarget(int64_t line, double x, bool* atLineEnd) const override
    {
        return PositionInLine(line, x, atLineEnd);
    }
    int64_t CaretLine() const override
    {
        const int64_t line = layout_.LineOf(selection_.Caret());
        return selection_.AtLineEnd() && line > 0 && selection_.Caret() == layout_.LineStart(line)
                   ? line - 1
                   : line;
    }
    double CaretX() const override
    {
        return double(selection_.Caret() - layout_.LineStart(CaretLine())) * Unit;
    }
    bool RightToLeft(int64_t) const override { return rightToLeft; }
    int FullVisibleLines() const override
    {
        return int(std::clamp<int64_t>(layout_.LineCount() - top, 1, rows));
    }
    int RowTop(int64_t line) const override { return int(line - top) * Unit; }
    int64_t PageAbove() const override { return std::clamp<int64_t>(top, 1, rows); }
    int64_t TopLine() const override { return top; }
    void SetTopLine(int64_t line) override { top = line; }
    void EnsureCaretVisible() override { ++revealed; }
    void SetSelection(int64_t anchor, int64_t caret, Reveal, bool atLineEnd, double goalX) override
    {
        selection_.Place(anchor, caret, atLineEnd, goalX);
    }
    void UpdatePrimarySelection() const override
    {
        offered.emplace_back(selection_.Start(), selection_.End());
    }
    int DoubleClickInterval() const override { return 400; }
    int ClickDistance() const override { return 4; }

    bool rightToLeft = false;
    int rows = 2;
    int64_t top = 0;
    int revealed = 0;
    // Each selection offered to the primary selection.
    mutable std::vector<std::pair<int64_t, int64_t>> offered;

  private:
    int64_t PositionInLine(int64_t line, double x, bool* atLineEnd) const
    {
        const int64_t start = layout_.LineStart(line), end = layout_.LineEnd(line);
        const int64_t pos = std::clamp<int64_t>(start + int64_t(x / Unit + 0.5), start, end);
        *atLineEnd = end == layout_.LineLimit(line) && line + 1 < layout_.LineCount() && pos == end;
        return pos;
    }

    const WrapLayout& layout_;
    SelectionModel& selection_;
};

// Twelve units a line: "one two " wraps before "three four", a line break, "five six".
class MemoControllerTest : public testing::Test
{
  protected:
    MemoControllerTest()
    {
        layout.SetWidth(12 * Unit);
        SetText(u"one two three four\nfive six");
    }

    void SetText(std::u16string_view s)
    {
        text.Assign(s);
        layout.Rewrap();
        selection.Place(0, 0);
    }
    // A point nearest to the caret stop before column, on row.
    static QPoint At(int column, int row) { return {column * Unit + 1, row * Unit + 1}; }
    std::pair<int64_t, int64_t> Selected() const { return {selection.Anchor(), selection.Caret()}; }

    TextBuffer text;
    WrapLayout layout{text, [](std::u16string_view s, double) { return double(s.size()) * Unit; },
                      FindLineBreaks, FindGraphemeBoundaries};
    SelectionModel selection;
    FakeView view{layout, selection};
    MemoController controller{text, layout, selection, view};
};

TEST_F(MemoControllerTest, TheFixtureWrapsAsItSays)
{
    ASSERT_EQ(layout.LineCount(), 3);
    EXPECT_EQ(layout.LineStart(1), 8);
    EXPECT_EQ(layout.LineEnd(1), 18);
    EXPECT_EQ(layout.LineStart(2), 19);
}

// A third press selects the shown line only soon enough after a double-click, near enough to
// it and without Shift; anything else places the caret there.
TEST_F(MemoControllerTest, ATripleClickIsTimedAndPlaced)
{
    struct Case
    {
        int64_t after;
        QPoint moved;
        bool shift;
        bool otherPressBetween;
        bool selectsLine;
    } cases[] = {
        {399, {0, 0}, false, false, true}, {400, {0, 0}, false, false, false},
        {10, {2, 2}, false, false, true},  {10, {3, 2}, false, false, false},
        {10, {0, 0}, true, false, false},  {10, {0, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "after " << c.after << " ms, moved " << c.moved.x() << "," << c.moved.y());
        selection.Place(0, 0);
        controller.DoubleClick(At(2, 1), 1000);
        ASSERT_EQ(Selected(), std::make_pair(int64_t(8), int64_t(13))); // "three"
        controller.Release();
        if (c.otherPressBetween)
            controller.OtherPress();
        controller.LeftPress(At(2, 1) + c.moved, 1000 + c.after, c.shift);
        if (c.selectsLine)
            EXPECT_EQ(Selected(), std::make_pair(int64_t(8), int64_t(18)));
        else
            EXPECT_EQ(selection.Caret(), 10);
        EXPECT_EQ(selection.Anchor(), c.shift || c.selectsLine ? 8 : 10);
        controller.Release();
    }
    // A triple-click is used up: the next press soon after places the caret.
    controller.DoubleClick(At(2, 1), 5000);
    controller.LeftPress(At(2, 1), 5100, false);
    controller.LeftPress(At(2, 1), 5200, false);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(10), int64_t(10)));
}

// The shown line at a point, without its break; at the wrap itself a click stands at the end of
// the line before, so that is the line selected, and its selection ends there.
TEST_F(MemoControllerTest, SelectLineAtTakesTheShownLine)
{
    controller.SelectLineAt(At(1, 2));
    EXPECT_EQ(Selected(), std::make_pair(int64_t(19), int64_t(27)));
    EXPECT_FALSE(selection.AtLineEnd());
    controller.SelectLineAt(At(11, 0)); // past "one two ", at the wrap
    EXPECT_EQ(Selected(), std::make_pair(int64_t(0), int64_t(8)));
    EXPECT_TRUE(selection.AtLineEnd());
    controller.SelectLineAt(At(11, 1)); // past "three four", before its line break
    EXPECT_EQ(Selected(), std::make_pair(int64_t(8), int64_t(18)));
    EXPECT_FALSE(selection.AtLineEnd());
    EXPECT_EQ(view.offered.size(), 3u);
}

// After a double-click a drag grows the selection by whole words and keeps the first word;
// a plain drag extends it by characters. Release ends either and offers what it selected.
TEST_F(MemoControllerTest, DragsExtendByWordsAfterADoubleClick)
{
    controller.DoubleClick(At(5, 0), 0); // "two"
    ASSERT_TRUE(controller.Dragging());
    controller.DragTo(At(1, 2)); // in "five"
    EXPECT_EQ(Selected(), std::make_pair(int64_t(4), int64_t(23)));
    controller.DragTo(At(1, 0)); // back in "one"
    EXPECT_EQ(Selected(), std::make_pair(int64_t(7), int64_t(0)));
    controller.DragTo(At(5, 0)); // back in "two": the first word alone again
    EXPECT_EQ(Selected(), std::make_pair(int64_t(4), int64_t(7)));
    view.offered.clear();
    controller.Release();
    EXPECT_FALSE(controller.Dragging());
    EXPECT_EQ(view.offered, (std::vector<std::pair<int64_t, int64_t>>{{4, 7}}));
    controller.Release();
    EXPECT_EQ(view.offered.size(), 1u);

    controller.LeftPress(At(5, 0), 10000, false);
    controller.DragTo(At(1, 2));
    EXPECT_EQ(Selected(), std::make_pair(int64_t(5), int64_t(20)));
    controller.EndDrag();
    EXPECT_FALSE(controller.Dragging());
}

// A double-click that selects nothing (after the spaces that end the text) starts no drag.
TEST_F(MemoControllerTest, ADoubleClickOnNothingStartsNoDrag)
{
    SetText(u"ab   ");
    selection.Place(1, 1);
    controller.DoubleClick(At(5, 0), 0);
    EXPECT_FALSE(controller.Dragging());
    EXPECT_EQ(Selected(), std::make_pair(int64_t(1), int64_t(1)));
    EXPECT_TRUE(view.offered.empty());
}

// Vertical moves keep to the column of the first of them, through a shorter line; from the
// first or last line only Shift+Up and Shift+Down move, to the text's start or end; a page move
// scrolls the view by the lines it moves.
TEST_F(MemoControllerTest, VerticalMovesKeepTheirColumn)
{
    using C = EditorCommand;
    SetText(u"abcdefghij\nab\nabcdefghij\nabcdefghij");
    selection.Place(7, 7);
    controller.MoveCaret(C::Down, false);
    EXPECT_EQ(selection.Caret(), 13); // the end of "ab"
    EXPECT_EQ(selection.GoalX(), 70);
    controller.MoveCaret(C::Down, false);
    EXPECT_EQ(selection.Caret(), 21);
    controller.MoveCaret(C::Right, false);
    EXPECT_EQ(selection.GoalX(), -1);

    selection.Place(3, 3);
    controller.MoveCaret(C::Up, false);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(3), int64_t(3)));
    EXPECT_EQ(view.revealed, 1);
    controller.MoveCaret(C::Up, true);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(3), int64_t(0)));

    view.rows = 2;
    selection.Place(2, 2);
    controller.MoveCaret(C::PageDown, false);
    EXPECT_EQ(selection.Caret(), 16);
    EXPECT_EQ(view.top, 2);
    controller.MoveCaret(C::Down, true);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(16), int64_t(27)));
    controller.MoveCaret(C::Down, true);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(16), int64_t(35)));
}

// Line ends, the collapse of a selection by Left and Right, and their mirror image in a
// right-to-left paragraph.
TEST_F(MemoControllerTest, HorizontalMoves)
{
    using C = EditorCommand;
    selection.Place(2, 2);
    controller.MoveCaret(C::LineEnd, false); // "one two " wraps after its space: before it
    EXPECT_EQ(selection.Caret(), 7);
    EXPECT_FALSE(selection.AtLineEnd());
    selection.Place(9, 9);
    controller.MoveCaret(C::LineEnd, false);
    EXPECT_EQ(selection.Caret(), 18);
    controller.MoveCaret(C::LineStart, true);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(18), int64_t(8)));
    EXPECT_EQ(view.offered.back(), std::make_pair(int64_t(8), int64_t(18)));

    controller.MoveCaret(C::Right, false);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(18), int64_t(18)));
    selection.Place(4, 7);
    controller.MoveCaret(C::Left, false);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(4), int64_t(4)));
    view.rightToLeft = true;
    controller.MoveCaret(C::Left, false);
    EXPECT_EQ(selection.Caret(), 5);
    controller.MoveCaret(C::WordLeft, false);
    EXPECT_EQ(selection.Caret(), 8);
    selection.Place(4, 7);
    controller.MoveCaret(C::Left, false);
    EXPECT_EQ(Selected(), std::make_pair(int64_t(7), int64_t(7)));
}

// What each deletion takes around the caret: Backspace a mark alone, Delete the whole cluster.
TEST_F(MemoControllerTest, DeletionSpans)
{
    using C = EditorCommand;
    SetText(u"ab cde\u0301 f");
    struct Case
    {
        C command;
        int64_t caret, from, to;
    } cases[] = {
        {C::DeleteCharLeft, 7, 6, 7},  {C::DeleteCharRight, 5, 5, 7}, {C::DeleteWordLeft, 7, 3, 7},
        {C::DeleteWordRight, 3, 3, 8}, {C::DeleteCharLeft, 0, 0, 0},  {C::DeleteCharRight, 9, 9, 9},
    };
    for (const Case& c : cases) {
        selection.Place(c.caret, c.caret);
        const TextSpan span = controller.DeletionSpan(c.command);
        EXPECT_EQ(span.from, c.from) << int(c.command) << " at " << c.caret;
        EXPECT_EQ(span.to, c.to) << int(c.command) << " at " << c.caret;
    }
}
} // namespace
