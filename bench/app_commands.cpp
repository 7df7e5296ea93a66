// End-to-end timings of Fill (its loop and its print) and of Solve's search in a shown window, over
// 100000 values, with each pump mode in turn, so that one run shows both floors side by side: the
// do-nothing pump (the work alone) and the old pump that processes events at every step, with the
// bare cost of as many of those steps. Also the extra delay the bounded pump gives input and posted
// events, and how long after the click the printed text is complete and painted.
// Run with QT_QPA_PLATFORM=offscreen (the default here) or on a real display. Argument: runs.
#include <QAccessible>
#include <QApplication>
#include <QInputDevice>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <qpa/qwindowsysteminterface.h>
#include <random>
#include <thread>
#include <vector>

#include "app/dialogs.h"
#include "app/form_main.h"
#include "app/list_state.h"
#include "app/pump.h"
#include "core/run_search.h"
#include "memo/memo_edit.h"
#include "timing.h"

namespace {

struct SilentDialogs : Dialogs
{
    void ShowMessage(QWidget*, const QString&, const QString&) override {}
    void ShowError(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    std::optional<QString> ChooseFile(QWidget*, const QString&) override { return {}; }
};

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times of one Fill of MaxNumbers values and one search over them, in ms.
struct CommandTimes
{
    double fill, print, search;
};

// The fill loop ends with the last caption it sets; the print follows at once.
CommandTimes TimeCommands(TFormMain& form, PumpMode mode)
{
    SetPumpMode(mode);
    std::int64_t lastCaption = 0;
    auto connection =
        QObject::connect(&form, &QWidget::windowTitleChanged, [&] { lastCaption = NowNs(); });
    // The last caption must change the title (the previous Fill's ended on the same one), or the
    // loop's end goes unseen.
    form.setWindowTitle(QString());
    form.EditCount->setText(QString::number(MaxNumbers));
    const std::int64_t start = NowNs();
    form.ButtonFill->click();
    const std::int64_t end = NowNs();
    QObject::disconnect(connection);

    int first = 0, last = 0;
    form.Timer1.Start();
    const double search =
        Milliseconds([&] { FindClosestRun(Numbers, 0, NumberCount - 1, first, last, PumpStep); });
    form.Timer1.Stop();
    SetPumpMode(PumpMode::Bounded);
    QCoreApplication::processEvents();
    return {(lastCaption - start) / 1e6, (end - lastCaption) / 1e6, search};
}

// The bare cost of steps of the old pump, with the ticker running as it does during a command.
double OldFloorMs(TFormMain& form, int steps)
{
    SetPumpMode(PumpMode::EveryStep);
    form.Timer1.Start();
    const double ms = Milliseconds([&] {
        for (int i = 0; i < steps; ++i)
            PumpStep();
    });
    form.Timer1.Stop();
    SetPumpMode(PumpMode::Bounded);
    return ms;
}

// When each delivery was handled, and how many so far for the sending thread.
struct Handlings
{
    std::vector<std::int64_t> at;
    std::atomic<size_t> count{0};
    void Note()
    {
        at.push_back(NowNs());
        count = at.size();
    }
};

// Notes the marker key as it is handled.
struct KeyWatch : QObject
{
    static constexpr int Marker = Qt::Key_F20;
    Handlings& handlings;
    explicit KeyWatch(Handlings& into) : handlings(into) {}
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The window takes the key first, then hands it on to its widgets: count it once.
        if (event->type() == QEvent::KeyPress && receiver->isWindowType() &&
            static_cast<QKeyEvent*>(event)->key() == Marker)
            handlings.Note();
        return false;
    }
};

// How a delivery reaches the window: a key through the window system's queue, as the display
// connection delivers it, or an event posted to the window, as a queued call is.
enum class Delivery { Key, Posted };

// Delay from a delivery, sent from another thread at random moments, to its handling, during a
// Fill with the given pump.
std::vector<double> DelaysMs(TFormMain& form, PumpMode mode, Delivery delivery)
{
    SetPumpMode(mode);
    Handlings handlings;
    KeyWatch watch(handlings);
    QCoreApplication::instance()->installEventFilter(&watch);
    std::vector<std::int64_t> sent;
    std::atomic<bool> running{true};
    QWindow* window = form.windowHandle();
    QInputDevice::primaryKeyboard(); // made here, in the thread that owns the application
    std::thread sender([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pauseUs(700, 1700);
        while (running.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            // One at a time, so that each handling matches its sending.
            if (sent.size() != handlings.count.load() || !running.load())
                continue;
            sent.push_back(NowNs());
            if (delivery == Delivery::Key)
                QWindowSystemInterface::handleKeyEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress,
                                                                  KeyWatch::Marker, Qt::NoModifier);
            else
                QMetaObject::invokeMethod(
                    &form, [&] { handlings.Note(); }, Qt::QueuedConnection);
        }
    });
    form.EditCount->setText(QString::number(MaxNumbers));
    form.ButtonFill->click();
    running = false;
    sender.join();
    QCoreApplication::instance()->removeEventFilter(&watch);
    SetPumpMode(PumpMode::Bounded);
    QCoreApplication::processEvents();
    std::vector<double> delays;
    for (size_t i = 0; i < handlings.at.size() && i < sent.size(); ++i)
        delays.push_back((handlings.at[i] - sent[i]) / 1e6);
    return delays;
}

// Paints of the output text, for when the printed text is on the screen.
struct PaintWatch : QObject
{
    std::int64_t last = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            last = NowNs();
        return false;
    }
};

// From the click on Fill to the text complete, and to the first paint after it.
std::pair<double, double> ClickToTextMs(TFormMain& form)
{
    PaintWatch watch;
    form.MemoOut->viewport()->installEventFilter(&watch);
    form.EditCount->setText(QString::number(MaxNumbers));
    const std::int64_t click = NowNs();
    form.ButtonFill->click();
    const std::int64_t complete = NowNs();
    while (watch.last < complete && NowNs() - complete < 500'000'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    form.MemoOut->viewport()->removeEventFilter(&watch);
    return {(complete - click) / 1e6, (watch.last - click) / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = RunsArgument(argc, argv);

    SilentDialogs dialogs;
    TFormMain form(dialogs);
    form.show();
    QCoreApplication::processEvents();

    std::vector<double> fill[3], print[3], fillPrint[3], search[3], floorFill, floorSearch;
    std::vector<double> delays[2][2], toComplete, toPainted; // [delivery][pump]
    // The do-nothing and the bounded pump back to back, so that their ratio sees one machine state.
    enum { Nothing, Bounded, EveryStep };
    const PumpMode modes[3] = {PumpMode::Nothing, PumpMode::Bounded, PumpMode::EveryStep};
    for (int run = 0; run < runs; ++run) {
        for (int m = 0; m < 3; ++m) {
            const CommandTimes times = TimeCommands(form, modes[m]);
            fill[m].push_back(times.fill);
            print[m].push_back(times.print);
            fillPrint[m].push_back(times.fill + times.print);
            search[m].push_back(times.search);
        }
        floorFill.push_back(OldFloorMs(form, MaxNumbers));
        floorSearch.push_back(OldFloorMs(form, 2 * MaxNumbers - 1));
        for (Delivery delivery : {Delivery::Key, Delivery::Posted})
            for (int m : {Bounded, EveryStep}) {
                const std::vector<double> sample = DelaysMs(form, modes[m], delivery);
                std::vector<double>& into = delays[int(delivery)][m - Bounded];
                into.insert(into.end(), sample.begin(), sample.end());
            }
        const auto [complete, painted] = ClickToTextMs(form);
        toComplete.push_back(complete);
        toPainted.push_back(painted);
    }

    std::printf("%d runs, %d values, platform %s, accessibility %s; medians (lowest-highest)\n",
                runs, MaxNumbers, qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "on" : "off");
    const char* names[3] = {"do-nothing pump", "bounded pump", "old pump (every step)"};
    for (int m = 0; m < 3; ++m) {
        std::printf("-- %s\n", names[m]);
        PrintSummary("  fill loop", fill[m], "ms");
        PrintSummary("  print", print[m], "ms");
        PrintSummary("  fill + print", fillPrint[m], "ms");
        PrintSummary("  search", search[m], "ms");
    }
    std::printf("-- old floor: bare steps of the old pump\n");
    PrintSummary("  100000 steps", floorFill, "ms");
    PrintSummary("  199999 steps", floorSearch, "ms");
    std::printf("-- ratios, run by run\n");
    PrintSummary("  fill + print, bounded / do-nothing",
                 Ratios(fillPrint[Bounded], fillPrint[Nothing]), "x");
    PrintSummary("  print, bounded / do-nothing", Ratios(print[Bounded], print[Nothing]), "x");
    PrintSummary("  search, bounded / do-nothing", Ratios(search[Bounded], search[Nothing]), "x");
    PrintSummary("  fill + print, old pump / do-nothing",
                 Ratios(fillPrint[EveryStep], fillPrint[Nothing]), "x");
    PrintSummary("  search, old pump / do-nothing", Ratios(search[EveryStep], search[Nothing]),
                 "x");
    PrintSummary("  fill loop, old pump / old floor", Ratios(fill[EveryStep], floorFill), "x");
    PrintSummary("  print, old pump / old floor", Ratios(print[EveryStep], floorFill), "x");
    PrintSummary("  print, bounded / old floor", Ratios(print[Bounded], floorFill), "x");
    PrintSummary("  search, old pump / old floor", Ratios(search[EveryStep], floorSearch), "x");
    const char* deliveries[2] = {"input delay", "posted-event delay"};
    for (int d = 0; d < 2; ++d) {
        std::printf("-- %s during a Fill, %zu and %zu sent\n", deliveries[d], delays[d][0].size(),
                    delays[d][1].size());
        PrintSummary("  bounded pump", delays[d][0], "ms");
        PrintSummary("  old pump", delays[d][1], "ms");
        std::printf("  extra delay of the bound, median: %.3f ms (bound %lld us)\n",
                    Median(delays[d][0]) - Median(delays[d][1]),
                    static_cast<long long>(PumpBound.count()));
    }
    std::printf("-- Fill %d, bounded pump\n", MaxNumbers);
    PrintSummary("  click to text complete", toComplete, "ms");
    PrintSummary("  click to text painted", toPainted, "ms");
    return 0;
}
