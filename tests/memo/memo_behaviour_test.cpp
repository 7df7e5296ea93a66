// What the control does for the font it is given, for an input method's questions, for the
// entries of its context menu and in a viewport too small for its text, seen from outside.
#include "memo_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QFont>
#include <QMenu>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

// A new font is measured anew and the text wrapped anew: a larger one holds fewer characters per
// line, so the text takes more lines, and the old font gives back the old lines.
TEST_F(MemoEditTest, AFontChangeMeasuresAndWrapsAnew)
{
    memo.SetText(LongText());
    QScrollBar* bar = memo.verticalScrollBar();
    const auto firstLine = memo.LineRangeAt(0);
    const int lines = bar->maximum();
    const int height = memo.CharacterRect(1).height();
    const QFont original = memo.font();

    QFont larger = original;
    larger.setPointSizeF(original.pointSizeF() * 2);
    memo.setFont(larger);
    EXPECT_LT(memo.LineRangeAt(0).second, firstLine.second);
    EXPECT_GT(bar->maximum(), lines);
    EXPECT_GT(memo.CharacterRect(1).height(), height);
    EXPECT_EQ(
        static_cast<const QWidget&>(memo).inputMethodQuery(Qt::ImFont).value<QFont>().pointSizeF(),
        larger.pointSizeF());

    memo.setFont(original);
    EXPECT_EQ(memo.LineRangeAt(0), firstLine);
    EXPECT_EQ(bar->maximum(), lines);
    EXPECT_EQ(memo.CharacterRect(1).height(), height);
}

// An input method asks about the shown line that holds the caret: its text, the caret and the
// anchor within it (the anchor kept to the line), the selection, the caret's place in the text and
// its rectangle in the control's coordinates, where the method puts its candidate window.
TEST_F(MemoEditTest, InputMethodQueriesDescribeTheCaretsLine)
{
    memo.setFocus();
    memo.SetText(LongText());
    auto query = [this](Qt::InputMethodQuery q) {
        return static_cast<const QWidget&>(memo).inputMethodQuery(q);
    };
    const auto [lineStart, lineEnd] = memo.LineRangeAt(memo.LineRangeAt(0).second + 1);
    ASSERT_GT(lineStart, 0);
    const qsizetype caret = lineStart + 4;
    memo.SetSelStart(lineStart - 3);
    memo.SetSelLength(caret - (lineStart - 3));
    ASSERT_EQ(memo.CaretPosition(), caret);

    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), memo.TextRange(lineStart, lineEnd));
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 4);
    EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), memo.SelectedText());
    EXPECT_EQ(query(Qt::ImAbsolutePosition).toInt(), caret);
    // The caret itself: a line's height at the left of the character after it.
    const QRect character = memo.CharacterRect(caret);
    EXPECT_EQ(query(Qt::ImCursorRectangle).toRect(),
              QRect(character.topLeft(), QSize(1, character.height()))
                  .translated(memo.viewport()->pos()));
    EXPECT_TRUE(query(Qt::ImHints).toInt() & Qt::ImhMultiLine);

    // Within one line the anchor is where the selection began.
    memo.SetSelStart(lineStart + 1);
    memo.SetSelLength(3);
    EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 1);
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 4);
}

// Every entry of the context menu does what its key does.
TEST_F(MemoEditTest, ContextMenuEntriesRun)
{
    struct Entry
    {
        const char* name;
        std::function<void()> before;
        QString text;
        QString selected;
        QString clipboard;
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString start = QStringLiteral(" 1 2 3");
    auto select = [this](qsizetype from, qsizetype length) {
        return [=, this] {
            memo.SetSelStart(from);
            memo.SetSelLength(length);
        };
    };
    const Entry entries[] = {
        {"Отменить", [this] { memo.InsertText(QStringLiteral("x")); }, start, {}, "clip"},
        {"Повторить",
         [this] {
             memo.InsertText(QStringLiteral("x"));
             memo.Undo();
         },
         QStringLiteral("x 1 2 3"),
         {},
         "clip"},
        {"Вырезать", select(1, 2), QStringLiteral(" 2 3"), {}, QStringLiteral("1 ")},
        {"Копировать", select(1, 2), start, QStringLiteral("1 "), QStringLiteral("1 ")},
        {"Вставить", select(1, 2), QStringLiteral(" clip2 3"), {}, "clip"},
        {"Удалить", select(1, 2), QStringLiteral(" 2 3"), {}, "clip"},
        {"Выделить все", [] {}, start, start, "clip"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        memo.SetText(start);
        clipboard->setText(QStringLiteral("clip"));
        e.before();
        std::unique_ptr<QMenu> menu(memo.CreateContextMenu(nullptr));
        QAction* action = menu->findChild<QAction*>(QString::fromUtf8(e.name));
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
        EXPECT_EQ(memo.Text(), e.text);
        EXPECT_EQ(memo.SelectedText(), e.selected);
        EXPECT_EQ(clipboard->text(), e.clipboard);
    }
}

// Narrower than its scroll bar, the control has no room for the text: every character's box,
// the caret's included, stays at the viewport's edge, and clicks and painting still work.
TEST_F(MemoEditTest, AViewportWithoutRoomKeepsEveryBoxAtItsEdge)
{
    memo.SetText(QStringLiteral(u"abc \u05E9\u05DC\u05D5\u05DD def"));
    memo.resize(12, 90);
    QCoreApplication::processEvents();
    ASSERT_LE(memo.viewport()->width(), 1);
    for (qsizetype pos = 0; pos <= memo.Length(); ++pos) {
        const QRect box = memo.CharacterRect(pos);
        EXPECT_GE(box.left(), 0) << pos;
        EXPECT_LE(box.left(), std::max(0, memo.viewport()->width() - 1)) << pos;
    }
    EXPECT_GE(memo.PositionAt(QPoint(0, 5)), 0);
    EXPECT_FALSE(memo.grab().isNull());
}

} // namespace
