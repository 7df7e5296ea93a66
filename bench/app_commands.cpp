// End-to-end timings of Fill and Solve in a shown window, each against the bare floor of as many
// pump steps in the same window, medians of several runs. Run with QT_QPA_PLATFORM=offscreen
// (the default here) or on a real display.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/dialogs.h"
#include "app/form_main.h"
#include "app/list_state.h"
#include "app/platform.h"
#include "core/run_search.h"
#include "memo/memo_edit.h"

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bare cost of as many pump steps, with the ticker running as it does during a command.
double FloorMs(TFormMain& form, int steps)
{
    form.Timer1.Start();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i)
        PumpStep();
    const double ms = timer.nsecsElapsed() / 1e6;
    form.Timer1.Stop();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    SilentDialogs dialogs;
    TFormMain form(dialogs);
    form.show();
    PumpStep();

    std::vector<double> fill, print, fillFloor, search, searchFloor, pureSearch;
    for (int run = 0; run < runs; ++run) {
        // Fill: the fill loop ends where the print empties the output text.
        form.MemoOut->SetText("x");
        QElapsedTimer timer;
        qint64 printStart = -1;
        auto connection = QObject::connect(form.MemoOut, &MemoEdit::TextChanged, [&] {
            if (printStart < 0)
                printStart = timer.nsecsElapsed();
        });
        form.EditCount->setText(QString::number(MaxNumbers));
        timer.start();
        form.ButtonFill->click();
        const qint64 end = timer.nsecsElapsed();
        QObject::disconnect(connection);
        fill.push_back(printStart / 1e6);
        print.push_back((end - printStart) / 1e6);
        fillFloor.push_back(FloorMs(form, MaxNumbers));

        // Solve's search with the real pump step, and with none.
        int start = 0, finish = 0;
        timer.start();
        form.Timer1.Start();
        FindClosestRun(Numbers, 0, NumberCount - 1, start, finish, PumpStep);
        form.Timer1.Stop();
        search.push_back(timer.nsecsElapsed() / 1e6);
        searchFloor.push_back(FloorMs(form, 2 * MaxNumbers - 1));
        timer.start();
        FindClosestRun(Numbers, 0, NumberCount - 1, start, finish, [] {});
        pureSearch.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double floor100k = Median(fillFloor), floor200k = Median(searchFloor);
    std::printf("medians of %d runs, %d values, platform %s\n", runs, MaxNumbers,
                qPrintable(QGuiApplication::platformName()));
    std::printf("pump floor, %d steps:        %8.1f ms\n", MaxNumbers, floor100k);
    std::printf("fill loop:                    %8.1f ms   fill/floor  %.2f\n", Median(fill),
                Median(fill) / floor100k);
    std::printf("print:                        %8.1f ms   print/floor %.2f\n", Median(print),
                Median(print) / floor100k);
    std::printf("pump floor, %d steps:        %8.1f ms\n", 2 * MaxNumbers - 1, floor200k);
    std::printf("search, real pump:            %8.1f ms   search/floor %.2f\n", Median(search),
                Median(search) / floor200k);
    std::printf("search, no-op pump:           %8.2f ms\n", Median(pureSearch));
    return 0;
}
