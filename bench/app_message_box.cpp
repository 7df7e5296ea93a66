// How long the error box of a count text takes to appear: the click on Fill until the box has
// painted itself, for count texts of 10 million characters (numbers with spaces, and one long word)
// against one of a single character, medians of several runs; then how long a jump to the end of
// its text area takes. Run with QT_QPA_PLATFORM=offscreen (the default here) or on a real display.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/dialogs.h"
#include "app/form_main.h"
#include "memo/memo_edit.h"
#include "timing.h"

namespace {

// Notes when the first box has painted, and then closes it.
class FirstPaint : public QObject
{
  public:
    QElapsedTimer clock;
    double paintedMs = -1;
    double endKeyMs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<MessageBox*>(watched);
        if (box && event->type() == QEvent::Paint && paintedMs < 0) {
            paintedMs = clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, box, [this, box] { Close(*box); });
        }
        return false;
    }

  private:
    void Close(MessageBox& box)
    {
        if (auto* area = box.findChild<MemoEdit*>("text")) {
            endKeyMs = Milliseconds([area] {
                QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
                QCoreApplication::sendEvent(area, &end);
                area->repaint();
            });
        }
        box.reject();
    }
};

// The click on Fill with the count text given, until its error box has painted.
void Click(TFormMain& form, const QString& count, FirstPaint& watch)
{
    form.EditCount->setText(count);
    qApp->installEventFilter(&watch);
    watch.clock.start();
    form.ButtonFill->click();
    qApp->removeEventFilter(&watch);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = RunsArgument(argc, argv);

    QtDialogs dialogs;
    TFormMain form(dialogs);
    // The output text pasted into the count field: numbers with a space before each.
    QString huge;
    while (huge.size() < 10'000'000)
        huge += QStringLiteral(" -") + QString::number(huge.size() % 1000);
    // A number pasted without any space: one word of 10 million characters to wrap.
    const QString hugeWord(10'000'000, u'7');
    std::vector<double> shortBox, longBox, wordBox, endKey;
    for (int run = 0; run < runs; ++run) {
        FirstPaint shortWatch, longWatch, wordWatch;
        Click(form, "x", shortWatch);
        Click(form, huge, longWatch);
        Click(form, hugeWord, wordWatch);
        shortBox.push_back(shortWatch.paintedMs);
        longBox.push_back(longWatch.paintedMs);
        wordBox.push_back(wordWatch.paintedMs);
        endKey.push_back(longWatch.endKeyMs);
    }
    std::printf("%d runs, platform %s: median (lowest-highest)\n", runs,
                qPrintable(QGuiApplication::platformName()));
    PrintSummary("error box, 1-character count text", shortBox, "ms");
    PrintSummary("error box, 10-million-character count text", longBox, "ms");
    PrintSummary("  ratio to the 1-character box", Ratios(longBox, shortBox), "x");
    PrintSummary("error box, one 10-million-character word", wordBox, "ms");
    PrintSummary("  ratio to the 1-character box", Ratios(wordBox, shortBox), "x");
    PrintSummary("Ctrl+End in its text area, painted", endKey, "ms");
    std::printf("goal: the 10-million-character box within about a second\n");
    return 0;
}
