// Timing runs of the output text control, all in one process so that the figures share one
// machine state: streaming appends against the bare pump-step floor, a print against Qt's stock
// plain-text edit, edits, paging, copy and re-wrap on a 2.3-million-character text, paste, typing
// and scrolling in a million characters of the world's scripts against the stock edit, and typing
// in one word of 10 million characters. Run with QT_QPA_PLATFORM=offscreen.
#include "memo/memo_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "timing.h"

namespace {

// Texts of Fill values: whole numbers from -1000 to 999, each after a space.
std::vector<QString> FillTexts(int count, unsigned seed)
{
    // The generator is seeded by the caller, so a given seed yields the same texts on every run
    // and timings of two runs stay comparable.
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
    // Each value adds a space, a minus sign, one digit, a point, 14 digits, "E-3" and two digits:
    // 23 units, so 100000 values fill the 2300000 reserved exactly and the string never regrows.
    text.reserve(2300000);
    for (int i = 0; i < 100000; ++i) {
        text += u" -";
        // The remainder maps 0-9 onto 0-8, so the leading digit runs from 1 to 9 and is never
        // zero; a drawn 9 gives 1 again.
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

// Callers must declare the window before the control. Both live on the stack, and the control has
// to be destroyed first so that it leaves its parent; otherwise the window would delete an object
// it did not allocate. The events processed at the end keep the first show out of the timings that
// follow.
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
            // The step comes before the append, so it handles what the previous append left
            // pending. Whatever the last append leaves pending falls outside the timed span.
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
        // A new window and control each round make every print start from an empty text. The floor
        // is taken with that same window shown, just before the print, so both see the same event
        // loop.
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
            // A new cursor starts at the beginning of the document, so it must be moved to the end
            // before each insertion.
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
        // Clearing happens before the clock starts, so each of the five prints begins empty and
        // only the appends and their pump steps are counted.
        memo.Clear();
        ours.push_back(PrintWithPumpSteps(memo, texts));
    }
    // Here the ratio is stock over ours, so a larger figure favours this control, the reverse of
    // the ratio to the floor in StreamingAppends.
    std::printf("2000-value print: QPlainTextEdit %.1f ms, ours %.2f ms (median of 5); "
                "ratio %.0f\n",
                stockMs, Median(ours), stockMs / Median(ours));
}

// Presses a key and waits until the control has painted what it did.
void PressPainted(QAbstractScrollArea& control, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&control, &press);
    QCoreApplication::processEvents();
    control.viewport()->repaint();
}

// Times each of count keystrokes of "x" at the caret, with the event processing that repaints.
std::vector<double> TypeKeystrokes(QWidget& control, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(Milliseconds([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&control, &press);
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

    // Page Down from there, each painted.
    std::vector<double> pages;
    for (int i = 0; i < 41; ++i)
        pages.push_back(Milliseconds([&] { PressPainted(memo, Qt::Key_PageDown); }));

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
                "(max %.3f); page down median %.3f ms (max %.3f); Ctrl+End %.3f ms, then a "
                "keystroke at the end median %.3f ms (max %.3f); select-all + copy median %.1f "
                "ms%s; resize re-wrap median %.1f ms\n",
                static_cast<long long>(memo.Length()), setMs, Median(keys),
                *std::max_element(keys.begin(), keys.end()), Median(pages),
                *std::max_element(pages.begin(), pages.end()), docEndMs, Median(endKeys),
                *std::max_element(endKeys.begin(), endKeys.end()), Median(copies),
                copied ? "" : " (clipboard did not take it)", Median(resizes));
}
// About a million UTF-16 units of the world's scripts: lines of a few hundred characters, each in
// one or two scripts (Hebrew with Latin and digits among them), and one line of 100000 characters
// without a space.
QString MixedText()
{
    using namespace Qt::StringLiterals;
    static const std::vector<std::vector<QString>> scripts = {
        {u"مرحبا"_s, u"بالعالم"_s, u"السلام"_s, u"عليكم"_s, u"لا"_s, u"الكتاب"_s, u"مدرسة"_s,
         u"٢٠٢٤"_s},
        {u"שלום"_s, u"עולם"_s, u"abc"_s, u"2024"_s, u"Qt6"_s, u"ספר"_s, u"(מבחן)"_s},
        {u"नमस्ते"_s, u"दुनिया"_s, u"हिन्दी"_s, u"क्षत्रिय"_s, u"भाषा"_s},
        {u"สวัสดีครับ"_s, u"ภาษาไทย"_s, u"ประเทศ"_s, u"น้ำ"_s},
        {u"你好世界"_s, u"日本語のテキスト"_s, u"한국어"_s, u"中文字符"_s},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, u"\U0001F1EB\U0001F1EE"_s,
         u"1\uFE0F\u20E3"_s, u"\U0001F600"_s, u"\U0001F44D\U0001F3FD"_s},
        {u"Latin"_s, u"text"_s, u"caf\u00E9"_s, u"e\u0301"_s, u"\u0442\u0435\u043A\u0441\u0442"_s},
    };
    std::mt19937 rng(11);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    QString text;
    text.reserve(1'000'000 + 1000);
    bool longLineDone = false;
    while (text.size() < 1'000'000) {
        if (!longLineDone && text.size() > 500'000) {
            const qsizetype end = text.size() + 100'000;
            while (text.size() < end) {
                const auto& words = scripts[pick(scripts.size())];
                text += words[pick(words.size())];
            }
            text += u'\n';
            longLineDone = true;
            continue;
        }
        const auto& first = scripts[pick(scripts.size())];
        const auto& second = scripts[pick(scripts.size())];
        const qsizetype end = text.size() + 150 + qsizetype(pick(300));
        while (text.size() < end) {
            const auto& words = pick(3) == 0 ? second : first;
            text += words[pick(words.size())];
            text += u' ';
        }
        text += u'\n';
    }
    return text;
}

// Bytes of the heap in use, for what one control takes.
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// The stock plain-text edit set up as the control is: the same font without kerning, the text as
// far from its edges, a vertical scroll bar always shown.
void MatchControl(QPlainTextEdit& stock, const MemoEdit& memo)
{
    QFont unkerned = memo.font();
    unkerned.setKerning(false);
    stock.setFont(unkerned);
    stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stock.document()->setDocumentMargin(3);
}

// The operations a round takes, on either control.
void PasteInto(MemoEdit& memo)
{
    memo.Paste();
}
void PasteInto(QPlainTextEdit& stock)
{
    stock.paste();
}
void PlaceCaret(MemoEdit& memo, qsizetype pos)
{
    memo.SetSelStart(pos);
    memo.ScrollToPosition(pos);
}
void PlaceCaret(QPlainTextEdit& stock, qsizetype pos)
{
    QTextCursor cursor(stock.document());
    cursor.setPosition(int(pos));
    stock.setTextCursor(cursor);
    stock.ensureCursorVisible();
}

double Percentile95(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

// One round of the mixed-script text on one control, in a window of its own.
struct MixedRound
{
    double paste = 0, keyMedian = 0, keyP95 = 0, firstPage = 0, pageP95 = 0, drag = 0, memory = 0;
};

template <class Control> MixedRound RunMixedRound(Control& control, const QString& text)
{
    QWidget window;
    Place(window, control);
    control.setFocus();
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->setText(text);
    MixedRound round;
    const double heapBefore = HeapMegabytes();
    round.paste = Milliseconds([&] {
        PasteInto(control);
        QCoreApplication::processEvents();
        control.viewport()->repaint();
    });
    round.memory = HeapMegabytes() - heapBefore;

    // The first page down from the top, then more.
    PressPainted(control, Qt::Key_Home, Qt::ControlModifier);
    round.firstPage = Milliseconds([&] { PressPainted(control, Qt::Key_PageDown); });
    std::vector<double> pages;
    for (int i = 0; i < 40; ++i)
        pages.push_back(Milliseconds([&] { PressPainted(control, Qt::Key_PageDown); }));
    round.pageP95 = Percentile95(pages);

    // The scroll bar dragged from the top to the bottom in 40 steps, each painted.
    QScrollBar* bar = control.verticalScrollBar();
    round.drag = Milliseconds([&] {
        for (int i = 1; i <= 40; ++i) {
            bar->setValue(int(int64_t(bar->maximum()) * i / 40));
            QCoreApplication::processEvents();
            control.viewport()->repaint();
        }
    });

    // Typing in the middle of a line of mixed text a quarter of the way in.
    PlaceCaret(control, text.indexOf(u'\n', text.size() / 4) + 40);
    QCoreApplication::processEvents();
    const std::vector<double> keys = TypeKeystrokes(control, 101);
    round.keyMedian = Median(keys);
    round.keyP95 = Percentile95(keys);
    control.setParent(nullptr);
    return round;
}

// The mixed-script text in the control and in the stock plain-text edit, round by round in
// alternating order, each round with fresh controls: the ratios, ours to the stock's, are taken
// per round and their medians printed.
void MixedScriptsAgainstPlainTextEdit(int rounds)
{
    const QString text = MixedText();
    std::vector<MixedRound> ours, stocks;
    for (int r = 0; r < rounds; ++r) {
        const auto runOurs = [&] {
            MemoEdit memo;
            ours.push_back(RunMixedRound(memo, text));
        };
        const auto runStock = [&] {
            MemoEdit model;
            QPlainTextEdit stock;
            MatchControl(stock, model);
            stocks.push_back(RunMixedRound(stock, text));
        };
        if (r % 2 == 0) {
            runOurs();
            runStock();
        } else {
            runStock();
            runOurs();
        }
    }
    std::printf("%lld characters of mixed scripts, %d rounds: ours, stock (medians); ratio "
                "(median of the rounds' ratios, lowest-highest)\n",
                static_cast<long long>(text.size()), rounds);
    const auto row = [&](const char* name, double MixedRound::*field, const char* unit) {
        std::vector<double> a, b;
        for (const MixedRound& round : ours)
            a.push_back(round.*field);
        for (const MixedRound& round : stocks)
            b.push_back(round.*field);
        const Summary ratio = Summarize(Ratios(a, b));
        std::printf("  %-36s %9.3f %s %9.3f %s   %5.2fx (%.2f-%.2f)\n", name, Median(a), unit,
                    Median(b), unit, ratio.median, ratio.low, ratio.high);
    };
    row("paste, laid out and painted", &MixedRound::paste, "ms");
    row("keystroke in the middle, median", &MixedRound::keyMedian, "ms");
    row("keystroke in the middle, p95", &MixedRound::keyP95, "ms");
    row("first page down after the paste", &MixedRound::firstPage, "ms");
    row("page down, p95", &MixedRound::pageP95, "ms");
    row("scroll-bar drag, 40 steps", &MixedRound::drag, "ms");
    row("heap taken by the paste", &MixedRound::memory, "MB");
}

// Typing and paging in the long line without spaces of the mixed text, in the control alone.
void MixedScriptLongLine()
{
    const QString text = MixedText();
    QWidget window;
    MemoEdit memo;
    Place(window, memo);
    memo.setFocus();
    memo.SetText(text);
    memo.SetSelStart(text.indexOf(u'\n', text.size() / 2 + 1000) - 50'000);
    QCoreApplication::processEvents();
    const std::vector<double> keys = TypeKeystrokes(memo, 41);
    std::printf("keystroke in the 100000-character line without a space: median %.3f ms "
                "(max %.3f)\n",
                Median(keys), *std::max_element(keys.begin(), keys.end()));
}

// Typing in the middle of one word of 10 million characters, as a number pasted without spaces.
void HugeWordKeystrokes()
{
    QWidget window;
    MemoEdit memo;
    Place(window, memo);
    memo.setFocus();
    memo.SetText(QString(10'000'000, u'7'));
    memo.SetSelStart(memo.Length() / 2);
    memo.ScrollToPosition(memo.Length() / 2);
    QCoreApplication::processEvents();
    const std::vector<double> keys = TypeKeystrokes(memo, 41);
    std::printf("keystroke in the middle of a 10-million-character word: median %.3f ms, "
                "p95 %.3f ms (max %.3f)\n",
                Median(keys), Percentile95(keys), *std::max_element(keys.begin(), keys.end()));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MixedScriptsAgainstPlainTextEdit(RunsArgument(argc, argv));
    MixedScriptLongLine();
    HugeWordKeystrokes();
    StreamingAppends();
    PrintAgainstPlainTextEdit();
    LongTextOperations();
    return 0;
}
