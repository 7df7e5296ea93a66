// Text streaming in by appends, as a print does: what a screen reader is told, what is repainted,
// and who hears of each change.
#include "memo_fixture.h"

#include "memo/memo_accessible.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>

namespace {
// A screen reader's copy of the text, kept only from the control's notices.
struct AccessibleListener
{
    AccessibleListener()
    {
        copy.clear();
        truthful = true;
        inserts = 0;
        ReceiveAccessibilityNotices(&Apply);
    }
    ~AccessibleListener() { ReceiveAccessibilityNotices(nullptr); }
    // Applies a notice to the copy; a notice of removed text must name the text it removes.
    static void Apply(QAccessibleEvent* e)
    {
        auto replace = [](int pos, const QString& removed, const QString& inserted) {
            truthful = truthful && copy.mid(pos, removed.size()) == removed;
            copy.replace(pos, removed.size(), inserted);
        };
        if (e->type() == QAccessible::TextInserted) {
            auto* insert = static_cast<QAccessibleTextInsertEvent*>(e);
            replace(insert->changePosition(), {}, insert->textInserted());
            ++inserts;
        } else if (e->type() == QAccessible::TextRemoved) {
            auto* remove = static_cast<QAccessibleTextRemoveEvent*>(e);
            replace(remove->changePosition(), remove->textRemoved(), {});
        } else if (e->type() == QAccessible::TextUpdated) {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(e);
            replace(update->changePosition(), update->textRemoved(), update->textInserted());
        }
    }
    static inline QString copy;
    static inline bool truthful = true;
    static inline int inserts = 0;
};

// The area of a widget painted since the last Reset.
struct PaintRecorder : QObject
{
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    void Reset() { painted = {}; }
    QRegion painted;
};
} // namespace

class MemoAppendTest : public MemoEditTest
{
  protected:
    // Lets the display-rate refresh of the appends run, and what it repaints be painted.
    static void LetTheRefreshRun() { HandleEventsFor(100); }
    // Appends n values as a print does, with the event loop run before each.
    void Print(int n)
    {
        for (int i = 0; i < n; ++i) {
            QCoreApplication::processEvents();
            memo.Append(u" -123");
        }
    }
};

TEST_F(MemoAppendTest, AccessibilityNoticesKeepAScreenReadersCopyOfTheText)
{
    memo.setFocus();
    const AccessibleListener listener;
    const std::function<void()> steps[] = {
        [&] { memo.SetText(QStringLiteral(" 1 2 3")); },
        [&] { memo.Append(u" 45"); },
        [&] {
            Key(Qt::Key_End, Qt::ControlModifier);
            Type(QStringLiteral(" 6"));
        },
        [&] { Key(Qt::Key_Backspace); },
        [&] {
            memo.SetSelStart(1);
            Key(Qt::Key_Delete);
        },
        [&] {
            memo.SetSelStart(1);
            memo.SetSelLength(3);
            Type(QStringLiteral("x"));
        },
        [&] {
            memo.SetSelStart(2);
            memo.SetSelLength(3);
            Key(Qt::Key_X, Qt::ControlModifier);
        },
        [&] { Key(Qt::Key_V, Qt::ControlModifier); },
        [&] { Key(Qt::Key_Z, Qt::ControlModifier); },
        [&] { Key(Qt::Key_Z, Qt::ControlModifier); },
        [&] { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
        [&] { Key(Qt::Key_Backspace, Qt::ControlModifier); },
        // Appends not yet announced are told before any change that follows them.
        [&] {
            memo.Append(u" 7");
            memo.Append(u" 8");
            memo.InsertText(QStringLiteral("y"));
        },
        [&] {
            memo.Append(u" 9");
            Key(Qt::Key_End, Qt::ControlModifier);
            Key(Qt::Key_Backspace);
        },
        [&] {
            memo.Append(u" 10");
            memo.SetText(QStringLiteral(" 7 8"));
        },
        [&] {
            memo.Append(u" 11");
            memo.Clear();
        },
        [&] { Print(300); },
    };
    int step = 0;
    for (const auto& run : steps) {
        run();
        EXPECT_TRUE(AccessibleListener::truthful) << "step " << step;
        // Appends reach the copy at the next refresh.
        EXPECT_TRUE(WaitUntil([&] { return AccessibleListener::copy == memo.Text(); }, 2000))
            << "step " << step;
        ++step;
    }
}

// Whether to announce is asked on every append, so the answer is kept; it must follow assistive
// technology that starts or stops while the program runs.
TEST(AccessibilityListens, FollowsAssistiveTechnologyStartingAndStopping)
{
    const bool before = AccessibilityListens();
    QAccessible::setActive(true);
    EXPECT_TRUE(AccessibilityListens());
    QAccessible::setActive(false);
    EXPECT_FALSE(AccessibilityListens());
    QAccessible::setActive(before);
}

TEST_F(MemoAppendTest, AppendsAreAnnouncedOncePerRefresh)
{
    const AccessibleListener listener;
    memo.SetText(QStringLiteral(" 1"));
    for (int i = 0; i < 100; ++i)
        memo.Append(u" 2");
    EXPECT_EQ(AccessibleListener::inserts, 0);
    EXPECT_EQ(AccessibleListener::copy, QStringLiteral(" 1"));
    ASSERT_TRUE(WaitUntil([&] { return AccessibleListener::copy == memo.Text(); }));
    EXPECT_EQ(AccessibleListener::inserts, 1);

    // While values stream in, no more than one notice per refresh interval.
    AccessibleListener::inserts = 0;
    QElapsedTimer clock;
    clock.start();
    Print(3000);
    ASSERT_TRUE(WaitUntil([&] { return AccessibleListener::copy == memo.Text(); }));
    EXPECT_GE(AccessibleListener::inserts, 1);
    EXPECT_LE(AccessibleListener::inserts, 1 + clock.elapsed() / 16);
    EXPECT_TRUE(AccessibleListener::truthful);
}

// Appends are wrapped when the lines are next looked at; an edit before that look must not lose
// them.
TEST_F(MemoAppendTest, AnEditRightAfterAppendsWrapsAsAFreshTextWould)
{
    MemoEdit fresh(&window);
    fresh.setGeometry(memo.geometry());
    fresh.show();
    QCoreApplication::processEvents();
    const std::function<void()> edits[] = {
        [&] { memo.InsertText(QStringLiteral("x")); },
        [&] {
            memo.SetSelStart(40);
            memo.SetSelLength(3);
            memo.DeleteSelection();
        },
    };
    for (const auto& edit : edits) {
        memo.SetText(LongText().left(2000));
        for (int i = 0; i < 200; ++i)
            memo.Append(u" 12345");
        edit();
        fresh.SetText(memo.Text());
        for (qsizetype pos : {qsizetype(0), qsizetype(1000), memo.Length() / 2, memo.Length()})
            EXPECT_EQ(memo.CharacterRect(pos), fresh.CharacterRect(pos)) << pos;
    }
}

TEST_F(MemoAppendTest, AppendsBelowTheViewRepaintNothing)
{
    memo.clearFocus();
    QString manyScreens;
    for (int i = 0; i < 10; ++i)
        manyScreens += LongText();
    memo.SetText(manyScreens);
    QScrollBar* bar = memo.verticalScrollBar();
    PaintRecorder text(memo.viewport()), scrollBar(bar);
    LetTheRefreshRun();
    ASSERT_FALSE(text.painted.isEmpty());
    ASSERT_FALSE(scrollBar.painted.isEmpty());

    // The range grows under a slider at its shortest, at the top.
    const int maximum = bar->maximum();
    text.Reset();
    scrollBar.Reset();
    Print(300);
    LetTheRefreshRun();
    EXPECT_GT(bar->maximum(), maximum);
    EXPECT_TRUE(text.painted.isEmpty()) << text.painted.boundingRect().y();
    EXPECT_TRUE(scrollBar.painted.isEmpty());

    // Scrolled by the user: the view stays, and is not repainted either.
    bar->setValue(40);
    LetTheRefreshRun();
    text.Reset();
    Print(300);
    LetTheRefreshRun();
    EXPECT_EQ(bar->value(), 40);
    EXPECT_TRUE(text.painted.isEmpty()) << text.painted.boundingRect().y();
}

TEST_F(MemoAppendTest, AnAppendInViewRepaintsFromItsLineDown)
{
    memo.clearFocus();
    memo.SetText(LongText().left(300));
    QScrollBar* bar = memo.verticalScrollBar();
    PaintRecorder text(memo.viewport()), scrollBar(bar);
    LetTheRefreshRun();
    const QRect lastLine = memo.CharacterRect(memo.Length());
    ASSERT_GT(lastLine.top(), memo.CharacterRect(0).bottom()) << "needs lines above the last";
    ASSERT_EQ(bar->maximum(), 0);

    // The text still fits: the scroll bar shows the same, and the lines above stay.
    text.Reset();
    scrollBar.Reset();
    memo.Append(u" 5");
    LetTheRefreshRun();
    EXPECT_TRUE(text.painted.intersects(lastLine));
    EXPECT_EQ(text.painted.boundingRect().top(), lastLine.top());
    EXPECT_TRUE(scrollBar.painted.isEmpty());

    // Text beyond the view gives the slider a range to move in.
    scrollBar.Reset();
    Print(1000);
    LetTheRefreshRun();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_FALSE(scrollBar.painted.isEmpty());

    // An append that moves the caret to the start repaints where it was.
    memo.SetSelStart(5);
    LetTheRefreshRun();
    text.Reset();
    memo.Append(u" 6");
    LetTheRefreshRun();
    EXPECT_EQ(memo.CaretPosition(), 0);
    EXPECT_TRUE(text.painted.contains(memo.CharacterRect(5)));
}

TEST_F(MemoAppendTest, TextChangedOncePerChange)
{
    int changes = 0;
    QObject::connect(&memo, &MemoEdit::TextChanged, [&] { ++changes; });
    const struct
    {
        std::function<void()> change;
        int emitted;
    } cases[] = {
        {[&] { memo.Append(u" 1"); }, 1},
        {[&] { memo.Append(u" 2"); }, 1},
        {[&] { memo.Append(u""); }, 0},
        {[&] { memo.SetText(QStringLiteral(" 3")); }, 1},
        {[&] { memo.SetText(QStringLiteral(" 3")); }, 0},
        {[&] { memo.InsertText(QStringLiteral("x")); }, 1},
        {[&] { memo.Clear(); }, 1},
        {[&] { memo.Clear(); }, 0},
    };
    int step = 0;
    for (const auto& c : cases) {
        changes = 0;
        c.change();
        EXPECT_EQ(changes, c.emitted) << "step " << step++;
    }
}
