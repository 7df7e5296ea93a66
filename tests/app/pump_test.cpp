// The pump step during long loops: input from the window system and posted events, which a step
// cannot see without the full processing, are handled once the bound has passed; ticks and nested
// commands go on as with a full processing at every step.
#include <QThread>
#include <functional>
#include <qpa/qwindowsysteminterface.h>

#include "app/pump.h"
#include "window_fixture.h"

namespace {

// The pump's clock here: moved on by hand, by one value's time per printed value.
std::int64_t fakeNowNs = 0;
constexpr std::int64_t ValueNs = 10'000;
constexpr std::int64_t BoundNs = std::chrono::nanoseconds(PumpBound).count();

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

} // namespace

class PumpTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        fakeNowNs = 0;
        SetPumpClock([] { return fakeNowNs; });
        QObject::connect(form->MemoOut, &MemoEdit::TextChanged, form.get(), [this] {
            if (form->MemoOut->Length() == 0)
                return;
            fakeNowNs += ValueNs;
            if (++printed == actAt && act)
                std::exchange(act, nullptr)(); // may set the next action
        });
    }

    void TearDown() override
    {
        SetPumpClock(nullptr);
        WindowTest::TearDown();
    }

    // Runs action once the print has appended its value k (from 1).
    void AfterPrintedValue(int k, std::function<void()> action)
    {
        actAt = k;
        act = std::move(action);
    }

    // Queues input as the display connection would: only a full processing finds it.
    void TypeThroughTheWindowSystem(const QString& text)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<Delivery>(form->windowHandle(), type, Qt::Key_X,
                                                             Qt::NoModifier, text);
    }
    void ClickThroughTheWindowSystem(QWidget* widget)
    {
        const QPointF at = widget->mapTo(form.get(), widget->rect().center());
        const QPointF global = form->mapToGlobal(at);
        QWindowSystemInterface::handleMouseEvent<Delivery>(form->windowHandle(), at, global,
                                                           Qt::LeftButton, Qt::LeftButton,
                                                           QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Delivery>(form->windowHandle(), at, global,
                                                           Qt::NoButton, Qt::LeftButton,
                                                           QEvent::MouseButtonRelease);
    }

    // How long after it was sent, on the pump's clock, input was handled: within the bound, give
    // or take the few quick steps between two readings of the clock.
    static void ExpectWithinTheBound(std::int64_t sentNs, std::int64_t handledNs)
    {
        EXPECT_GE(handledNs, sentNs);
        EXPECT_LE(handledNs - sentNs, BoundNs + BoundNs / 8);
    }

    int printed = 0;
    int actAt = 0;
    std::function<void()> act;
};

TEST_F(PumpTest, AKeyTypedDuringAPrintLandsWithinTheBound)
{
    form->MemoOut->setFocus();
    std::int64_t sentNs = -1, handledNs = -1;
    AfterPrintedValue(100, [&] {
        sentNs = fakeNowNs;
        TypeThroughTheWindowSystem("x");
    });
    QObject::connect(form->MemoOut, &MemoEdit::TextChanged, form.get(), [&] {
        if (handledNs < 0 && form->MemoOut->Text().contains(u'x'))
            handledNs = fakeNowNs;
    });
    Fill("1000");
    ASSERT_GE(sentNs, 0);
    ASSERT_GE(handledNs, 0) << "the key never landed during the print";
    ExpectWithinTheBound(sentNs, handledNs);
    EXPECT_EQ(form->MemoOut->Text().count(u'x'), 1);
    EXPECT_EQ(form->MemoOut->Text().remove(u'x'), PrintedList(0, 1000));
}

TEST_F(PumpTest, AClickDuringAPrintStartsTheNestedCommandWithinTheBound)
{
    std::int64_t sentNs = -1, handledNs = -1;
    // The count is typed well before, so that nothing else is pending when the click comes.
    AfterPrintedValue(50, [&] {
        form->EditCount->setText("3");
        AfterPrintedValue(100, [&] {
            sentNs = fakeNowNs;
            ClickThroughTheWindowSystem(form->ButtonFill);
        });
    });
    QObject::connect(form->ButtonFill, &QPushButton::clicked, form.get(), [&] {
        if (handledNs < 0)
            handledNs = fakeNowNs;
    });
    Fill("1000");
    ASSERT_GE(sentNs, 0);
    ASSERT_GE(handledNs, 0) << "the click never reached the button during the print";
    ExpectWithinTheBound(sentNs, handledNs);

    // The nested Fill ran to its end inside the print, which then went on after its text.
    EXPECT_EQ(NumberCount, 3);
    EXPECT_TRUE(form->MemoOut->Text().startsWith(PrintedList(0, 3)));
    EXPECT_EQ(form->LabelStatus->text().count("Массив напечатался за"), 2);
}

TEST_F(PumpTest, AnEventPostedDuringAPrintIsHandledWithinTheBound)
{
    std::int64_t sentNs = -1, handledNs = -1;
    AfterPrintedValue(100, [&] {
        sentNs = fakeNowNs;
        QMetaObject::invokeMethod(
            form.get(), [&] { handledNs = fakeNowNs; }, Qt::QueuedConnection);
    });
    Fill("1000");
    ASSERT_GE(sentNs, 0);
    ASSERT_GE(handledNs, 0) << "the posted event was never handled during the print";
    ExpectWithinTheBound(sentNs, handledNs);
}

TEST_F(PumpTest, ACommandsFirstStepHandlesWhatWaitsEvenWithinTheBound)
{
    form->MemoOut->setFocus();
    QApplication::processEvents();
    PumpStep(); // a full processing just now, on a clock that stands still
    TypeThroughTheWindowSystem("x");
    PumpStep();
    EXPECT_EQ(form->MemoOut->Text(), QString()) << "within the bound a step returns at once";
    form->Guarded([] { PumpStep(); });
    EXPECT_EQ(form->MemoOut->Text(), QString("x"));
}

// On the real clock: a slow print lets ticks fall due, and each one delivered counts 10.
TEST_F(WindowTest, TheTickerCountsDuringAFill)
{
    int ticks = 0, ticksBeforePrint = -1;
    QObject::connect(&form->Timer1, &Ticker::Tick, form.get(), [&] { ++ticks; });
    QObject::connect(form->MemoOut, &MemoEdit::TextChanged, form.get(), [&] {
        if (ticksBeforePrint < 0)
            ticksBeforePrint = ticks;
        QThread::usleep(2000);
    });
    form->MemoOut->SetText("x"); // so that the print's emptying marks its start
    Fill("30");
    const int printTicks = ticks - ticksBeforePrint;
    EXPECT_GE(printTicks, 1);
    EXPECT_TRUE(form->LabelStatus->text().endsWith(" Массив напечатался за " +
                                                   QString::number(10 * printTicks) + " мс"))
        << form->LabelStatus->text().toStdString();
}
