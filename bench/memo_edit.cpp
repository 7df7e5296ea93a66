// Timing runs of the output text control, all in one process so that the figures share one
// machine state: streaming appends against the bare pump-step floor, a print against Qt's stock
// plain-text edit, and edits, copy and re-wrap on a 2.3-million-character text.
// Run with QT_QPA_PLATFORM=offscreen.
#include "memo/memo_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "timing.h"

namespace {

// Texts of Fill values: whole numbers from -1000 to 999, each after a space.
std::vector<QString> FillTexts(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-1000, 999);
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(QStringLiteral(" %1").arg(value(rng)));
    return texts;
}

// 100000 values of 22 characters each, all different: the longest print, with no repeats.
QString LongText()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> digit(0, 9);
    QString text;
    text.reserve(2300000);
    for (int i = 0; i < 100000; ++i) {
        text += u" -";
        text += QChar(u'1' + digit(rng) % 9);
        text += u'.';
        for (int d = 0; d < 14; ++d)
            text += QChar(u'0' + digit(rng));
        text += u"E-3";
        text += QChar(u'0' + digit(rng));
        text += QChar(u'0' + digit(rng));
    }
    return text;
}

void Place(QWidget& window, QWidget& control)
{
    control.setParent(&window);
    control.setGeometry(8, 48, 601, 297);
    window.resize(624, 420);
    window.show();
    QCoreApplication::processEvents();
}

// The print's loop: one pump step, then one append per value.
double PrintWithPumpSteps(MemoEdit& memo, const std::vector<QString>& texts)
{
    return Milliseconds([&] {
        for (const QString& t : texts) {
            QCoreApplication::processEvents();
            memo.Append(t);
        }
    });
}

void StreamingAppends()
{
    const std::vector<QString> texts = FillTexts(100000, 1);
    std::vector<double> floor, ours;
    for (int round = 0; round < 3; ++round) {
        QWidget window;
        MemoEdit memo;
        Place(window, memo);
        floor.push_back(Milliseconds([] {
            for (int i = 0; i < 100000; ++i)
                QCoreApplication::processEvents();
        }));
        ours.push_back(PrintWithPumpSteps(memo, texts));
    }
    std::printf("100000 appends with a pump step each: %.1f ms; 100000 bare pump steps: %.1f ms; "
                "ratio %.2f (medians of 3)\n",
                Median(ours), Median(floor), Median(ours) / Median(floor));
}

void PrintAgainstPlainTextEdit()
{
    const std::vector<QString> texts = FillTexts(2000, 2);
    QWidget window;
    QPlainTextEdit stock;
    Place(window, stock);
    const double stockMs = Milliseconds([&] {
        for (const QString& t : texts) {
            QCoreApplication::processEvents();
            QTextCursor cursor(stock.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(t);
        }
    });
    QWidget window2;
    MemoEdit memo;
    Place(window2, memo);
    std::vector<double> ours;
    for (int round = 0; round < 5; ++round) {
        memo.Clear();
        ours.push_back(PrintWithPumpSteps(memo, texts));
    }
    std::printf("2000-value print: QPlainTextEdit %.1f ms, ours %.2f ms (median of 5); "
                "ratio %.0f\n",
                stockMs, Median(ours), stockMs / Median(ours));
}

// Times each of count keystrokes of "x" at the caret, with the event processing that repaints.
std::vector<double> TypeKeystrokes(MemoEdit& memo, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(Milliseconds([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&memo, &press);
            QCoreApplication::processEvents();
        }));
    return times;
}

void LongTextOperations()
{
    const QString text = LongText();
    QWidget window;
    MemoEdit memo;
    Place(window, memo);
    const double setMs = Milliseconds([&] { memo.SetText(text); });
    memo.setFocus();
    memo.SetSelStart(memo.Length() / 2);
    memo.SetSelLength(0);
    QCoreApplication::processEvents();

    const std::vector<double> keys = TypeKeystrokes(memo, 41);

    // Ctrl+End, then typing at the end.
    const double docEndMs = Milliseconds([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(&memo, &press);
        QCoreApplication::processEvents();
    });
    const std::vector<double> endKeys = TypeKeystrokes(memo, 41);

    std::vector<double> copies;
    for (int i = 0; i < 5; ++i)
        copies.push_back(Milliseconds([&] {
            memo.SelectAll();
            memo.Copy();
            QCoreApplication::processEvents();
        }));
    const bool copied = QGuiApplication::clipboard()->text().size() == memo.Length();

    std::vector<double> resizes;
    for (int i = 0; i < 11; ++i)
        resizes.push_back(Milliseconds([&] {
            memo.resize(i % 2 ? 601 : 450, 297);
            QCoreApplication::processEvents();
        }));

    std::printf("%lld characters: SetText %.1f ms; keystroke in the middle median %.3f ms "
                "(max %.3f); Ctrl+End %.3f ms, then a keystroke at the end median %.3f ms "
                "(max %.3f); select-all + copy median %.1f ms%s; resize re-wrap median %.1f ms\n",
                static_cast<long long>(memo.Length()), setMs, Median(keys),
                *std::max_element(keys.begin(), keys.end()), docEndMs, Median(endKeys),
                *std::max_element(endKeys.begin(), endKeys.end()), Median(copies),
                copied ? "" : " (clipboard did not take it)", Median(resizes));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StreamingAppends();
    PrintAgainstPlainTextEdit();
    LongTextOperations();
    return 0;
}
