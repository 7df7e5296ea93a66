/*
 * Drives the main window, built anew for each window test, through clicks, direct handler calls
 * and queued calls, and checks its layout, tick counter, error box and closing. Three plain tests
 * beside them check title and message texts and the ticker without a window. The closing tests
 * queue a call before they press Fill; the call then runs inside the command, when a pump step
 * handles events, and the window has to stay until the command ends. Errors go to the fixture's
 * fake dialogs and are read back from their lists.
 */
#include <QAbstractEventDispatcher>
#include <QThread>
#include <cstdint>
#include <limits>
#include <xcb/xcb.h>

#include "app/application.h"
#include "core/failures.h"

#include "window_fixture.h"

TEST_F(WindowTest, StartsWithItsDesignedControlsAndState)
{
    EXPECT_EQ(form->windowTitle(), QString("Тарвеко"));
    EXPECT_EQ(form->pos(), QPoint(227, 122));
    EXPECT_EQ(form->font().family(), QString("MS Sans Serif"));
    EXPECT_EQ(form->font().pointSize(), 8);

    struct Control
    {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    const Control controls[] = {
        {form->ButtonOPen, {40, 8, 75, 25}, "Открыть"},
        {form->MemoOut, {8, 48, 601, 297}, ""},
        {form->ButtonSolve, {328, 8, 75, 25}, "Решить"},
        {form->ButtonFill, {120, 8, 75, 25}, "Заполнить"},
        {form->EditCount, {200, 8, 121, 21}, ""},
    };
    for (const Control& control : controls) {
        EXPECT_EQ(control.widget->geometry(), control.geometry) << control.text.toStdString();
        if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
            EXPECT_EQ(button->text(), control.text);
        }
        EXPECT_FALSE(control.widget->accessibleName().isEmpty());
    }
    EXPECT_EQ(form->LabelStatus->pos(), QPoint(5, 360));
    EXPECT_TRUE(form->LabelStatus->text().isEmpty());
    EXPECT_TRUE(form->EditCount->text().isEmpty());
    EXPECT_TRUE(form->MemoOut->Text().isEmpty());
    EXPECT_FALSE(form->ButtonSolve->isEnabled());
    EXPECT_TRUE(form->ButtonFill->isEnabled());
    EXPECT_FALSE(form->Timer1.Enabled());
    // For a top-level widget, focusWidget() names the child that gets the focus once the window is
    // activated, so this holds even if the platform never activates it.
    EXPECT_EQ(form->focusWidget(), form->ButtonOPen);

    // Tab order: Open, output text, Solve, Fill, count field.
    QList<QWidget*> order;
    QWidget* widget = form->ButtonOPen;
    // The focus chain is a ring that also holds widgets outside the expected five, which removeIf
    // drops afterwards. The limit of 20 ends the walk should the chain not lead back to its start.
    do {
        order << widget;
        widget = widget->nextInFocusChain();
    } while (widget != form->ButtonOPen && order.size() < 20);
    order.removeIf([&](QWidget* w) {
        return w != form->ButtonOPen && w != form->MemoOut && w != form->ButtonSolve &&
               w != form->ButtonFill && w != form->EditCount;
    });
    const QList<QWidget*> expected{form->ButtonOPen, form->MemoOut, form->ButtonSolve,
                                   form->ButtonFill, form->EditCount};
    EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, ResizingLeavesEveryControlInPlace)
{
    const QRect memo = form->MemoOut->geometry();
    const QRect solve = form->ButtonSolve->geometry();
    form->resize(1200, 900);
    // Lets a pending resize or layout event take effect first; otherwise a control that moves with
    // the window could still be at its old place when compared.
    QApplication::processEvents();
    EXPECT_EQ(form->MemoOut->geometry(), memo);
    EXPECT_EQ(form->ButtonSolve->geometry(), solve);
}

TEST(ApplicationTitle, ComesFromTheExecutableName)
{
    // The name is cut at its first dot, so PROG.V2 becomes Prog and .hidden becomes empty. The
    // first letter keeps its case and the rest turns to lower case, Cyrillic included.
    const struct
    {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/tarveko", "tarveko"}, {"/opt/x/PROG.V2.EXE", "Prog"},
        {"/opt/x/TARVEKO", "Tarveko"},   {"/opt/x/ТАРВЕКО.bin", "Тарвеко"},
        {"/opt/x/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title))
            << c.path;
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersAboveIt)
{
    // The last character's code decides: '/' (0x2F) lies just above '.' (0x2E) and gets a full
    // stop, while '!' (0x21), ')' (0x29), a space and '.' itself do not. An empty message stays
    // empty.
    const struct
    {
        const char* message;
        const char* shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"Done.", "Done."},
        {"Wait ", "Wait "},
        {"(x)", "(x)"},
        {"Stop!", "Stop!"},
        {"a/", "a/."},
        {"Ошибка", "Ошибка."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
}

TEST(TickerTest, StartsOnceStopsOnceAndTicksOnlyThroughTheEventLoop)
{
    Ticker ticker(1);
    int ticks = 0;
    QObject::connect(&ticker, &Ticker::Tick, [&] { ++ticks; });
    ticker.Start();
    ticker.Start();
    EXPECT_TRUE(ticker.Enabled());
    // Sleeping keeps the event loop from running, so ticks fall due but none is delivered. The
    // single tick after processEvents also shows that the second Start added no second timer.
    QThread::msleep(50);
    EXPECT_EQ(ticks, 0);
    QApplication::processEvents();
    EXPECT_EQ(ticks, 1) << "ticks due while none could be delivered merge into one";
    ticker.Stop();
    EXPECT_FALSE(ticker.Enabled());
    ticker.Stop();
    QThread::msleep(20);
    QApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

// A 32-bit counter: after about 24 days of ticking it wraps to the most negative values and on.
TEST_F(WindowTest, TickAddsTenToElapsedMsWrappingAround)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // Max - 5 plus 10 is five past Max: the first step past it lands on Min, the fifth on Min + 4.
    const struct
    {
        int before, after;
    } cases[] = {{70, 80}, {Max - 10, Max}, {Max - 5, Min + 4}, {Max, Min + 9}, {-10, 0}};
    for (const auto& c : cases) {
        ElapsedMs = c.before;
        form->Timer1Timer();
        EXPECT_EQ(ElapsedMs, c.after) << c.before;
    }
}

TEST_F(WindowTest, AFailureInAHandlerShowsTheErrorBoxAndTheProgramGoesOn)
{
    form->Guarded([] { throw EInOutError(2); });
    form->Guarded([] { throw std::bad_alloc(); });
    form->Guarded([] { throw 42; }); // no message to show, but shown and caught all the same
    // Fatal, because the lines below index the list. The text for bad_alloc is left unchecked;
    // only its place among the three errors counts.
    ASSERT_EQ(dialogs.errors.size(), 3);
    EXPECT_EQ(dialogs.errors[0], QString("File not found."));
    EXPECT_EQ(dialogs.errors[2], QString());
    EXPECT_EQ(dialogs.captions, QStringList(3, ApplicationTitle()));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->close()) << "no handler counts as running any more";
}

namespace {

// The X server's notice that a window was destroyed, handed to the native event filters as Qt's
// X11 platform hands them each event it reads.
void NoticeDestroyed(WId window, std::uint8_t responseType = XCB_DESTROY_NOTIFY)
{
    xcb_destroy_notify_event_t notice{};
    // The X server sets the top bit (0x80) of the response type in events that a client sent with
    // SendEvent, which is how a filter can tell them from its own notices.
    notice.response_type = responseType;
    notice.event = notice.window = xcb_window_t(window);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &notice,
                                                            &result);
}

} // namespace

// Another X client destroying the window closes it as a close would: at once when idle, after
// the running command otherwise. The notices of other windows, and ones a client only sent,
// change nothing.
TEST_F(WindowTest, TheWindowDestroyedByAnotherClientCloses)
{
    const WId window = form->internalWinId();
    ASSERT_NE(window, 0u);
    NoticeDestroyed(window + 1);
    NoticeDestroyed(window, XCB_DESTROY_NOTIFY | 0x80);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());

    // Every step of the Fill handles events, so that the close it queues comes during the Fill.
    SetPumpMode(PumpMode::EveryStep);
    // Queued before Fill is pressed, so it waits in the event queue until the command's own pump
    // step delivers it.
    QMetaObject::invokeMethod(
        form.get(), [window] { NoticeDestroyed(window); }, Qt::QueuedConnection);
    Fill("50");
    // The pump mode does not belong to the window and the fixture does not reset it, so it has to
    // be put back here for the tests that follow.
    SetPumpMode(PumpMode::Bounded);
    EXPECT_EQ(NumberCount, 50);
    EXPECT_TRUE(form->ButtonSolve->isEnabled()) << "the command ran to its end";
    EXPECT_FALSE(form->isVisible()) << "and then the window closed";

    form->show();
    QApplication::processEvents();
    // The idle case. The id is asked for again, as a window closed and shown again need not keep
    // its old one.
    NoticeDestroyed(form->internalWinId());
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowTest, ClosingDuringACommandLetsItFinishFirst)
{
    // Starts as false, so the check on it would also pass if the queued call never ran; the hidden
    // window at the end shows that it did run and that the refused close was carried out later.
    bool closedDuringFill = false;
    QMetaObject::invokeMethod(
        form.get(), [&] { closedDuringFill = form->close(); }, Qt::QueuedConnection);
    Fill("50");
    EXPECT_FALSE(closedDuringFill);
    EXPECT_EQ(NumberCount, 50);
    EXPECT_TRUE(form->ButtonSolve->isEnabled()) << "the command ran to its end";
    EXPECT_FALSE(form->isVisible()) << "and then the window closed";
}
