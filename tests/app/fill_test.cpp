#include <QElapsedTimer>
#include <QRegularExpression>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <thread>

#include "window_fixture.h"

namespace {

const QRegularExpression
    FillStatus(QString("^Массив заполнился за \\d+ мс Массив напечатался за \\d+ мс$"));

// What a count text does: a list of that many values, nothing at all, or the error box.
struct CountCase
{
    const char* text;
    int count;         // list length after the Fill; 0: nothing visible happens
    const char* error; // the error box's text, or null
};

const CountCase CountCases[] = {
    {"", 0, nullptr},
    {"0", 0, nullptr},
    {"-5", 0, nullptr},
    {"100001", 0, nullptr},
    {"-2147483648", 0, nullptr},
    {"1", 1, nullptr},
    {"$14", 20, nullptr},
    {"0x14", 20, nullptr},
    {"  7", 7, nullptr},
    {"+007", 7, nullptr},
    {"7 ", 0, "'7 ' is not a valid integer value."},
    {"   ", 0, "'   ' is not a valid integer value."},
    {"2147483648", 0, "'2147483648' is not a valid integer value."},
    {"2e1", 0, "'2e1' is not a valid integer value."},
    {"двадцать", 0, "'двадцать' is not a valid integer value."},
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

} // namespace

// On a compositor (the Wayland run of this suite) the window shows only once the compositor has
// configured it; the list is then filled and printed into the shown window.
TEST_F(WindowTest, TheWindowIsShownAndAFillPrintsIntoIt)
{
    ASSERT_TRUE(WaitUntil([this] { return form->windowHandle()->isExposed(); }))
        << QGuiApplication::platformName().toStdString();
    Fill("300");
    EXPECT_EQ(NumberCount, 300);
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 300));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

// The caption shows the position as the Fill goes, at the display rate rather than per value: at
// most one caption per 16 ms of the Fill (its timer may fire up to 5% early), besides the first
// and the last, however long the Fill takes.
TEST_F(WindowTest, FillCountsInTheCaptionAsItGoes)
{
    QStringList titles;
    QObject::connect(form.get(), &QWidget::windowTitleChanged,
                     [&](const QString& title) { titles << title; });
    // Once the Fill is under way, one of its steps lets the display interval pass. Every step
    // handles events here, so that one soon after shows the caption however quick the loop: the
    // program's pump would wait for its bound, which the loop may outrun.
    SetPumpMode(PumpMode::EveryStep);
    QTimer slowStep;
    int steps = 0;
    QObject::connect(&slowStep, &QTimer::timeout, [&] {
        if (++steps == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    });
    slowStep.start(0);
    QElapsedTimer fillTime;
    fillTime.start();
    Fill(QString::number(MaxNumbers));
    const qint64 fillMs = fillTime.elapsed();
    slowStep.stop();
    SetPumpMode(PumpMode::Bounded);
    ASSERT_GE(titles.size(), 3) << titles.join(' ').toStdString();
    EXPECT_EQ(titles.front(), QString("0"));
    EXPECT_EQ(titles.back(), QString::number(MaxNumbers - 1));
    EXPECT_GT(titles[1].toInt(), 0);
    EXPECT_LT(titles[1].toInt(), MaxNumbers - 1);
    EXPECT_LE(titles.size(), 2 + fillMs / 15) << fillMs << " ms";
}

TEST_F(WindowTest, FillMakesPrintsAndReportsAList)
{
    Fill("20");
    EXPECT_EQ(NumberCount, 20);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(Numbers[k], std::trunc(Numbers[k]));
        EXPECT_GE(Numbers[k], -1000);
        EXPECT_LE(Numbers[k], 999);
    }
    EXPECT_EQ(Numbers[20], 0.0);
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 20));
    EXPECT_EQ(form->windowTitle(), QString("19"));
    EXPECT_TRUE(FillStatus.match(form->LabelStatus->text()).hasMatch())
        << form->LabelStatus->text().toStdString();
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(WindowTest, FillContinuesTheGeneratorsSequence)
{
    RandomGenerator expected(12345);
    Fill("3");
    Fill("2");
    for (int k = 0; k < 3; ++k)
        expected.NextFraction();
    EXPECT_EQ(Numbers[0], FillValueFromFraction(expected.NextFraction()));
    EXPECT_EQ(Numbers[1], FillValueFromFraction(expected.NextFraction()));
    EXPECT_EQ(NumberCount, 2);
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 2)) << "only the shorter list is shown";
}

class FillCountTest : public WindowTest, public testing::WithParamInterface<CountCase>
{
};

TEST_P(FillCountTest, FillReadsTheCountField)
{
    const CountCase& c = GetParam();
    Fill("4");
    const QString before = form->MemoOut->Text();
    const QString status = form->LabelStatus->text();
    dialogs.errors.clear();

    Fill(QString::fromUtf8(c.text));
    if (c.count > 0) {
        EXPECT_EQ(NumberCount, c.count);
        EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, c.count));
        EXPECT_EQ(form->windowTitle(), QString::number(c.count - 1));
    } else {
        EXPECT_EQ(NumberCount, 4);
        EXPECT_EQ(form->MemoOut->Text(), before);
        EXPECT_EQ(form->LabelStatus->text(), status);
        EXPECT_EQ(form->windowTitle(), QString("3"));
    }
    if (c.error)
        EXPECT_EQ(dialogs.errors, QStringList{QString::fromUtf8(c.error)});
    else
        EXPECT_TRUE(dialogs.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CountTexts, FillCountTest, testing::ValuesIn(CountCases));

// The error box quotes the whole text, past a NUL pasted into the field (inserted as a paste
// inserts the clipboard's text: a Wayland run of this suite has no clipboard).
TEST_F(WindowTest, TheCountsFailureQuotesAPastedNul)
{
    const QString pasted = QString("1") + QChar(0) + "2";
    form->EditCount->insert(pasted);
    ASSERT_EQ(form->EditCount->text(), pasted);
    form->ButtonFill->click();
    EXPECT_EQ(dialogs.errors, QStringList{"'" + pasted + "' is not a valid integer value."});
}

TEST_F(WindowTest, FillClickedDuringAPrintRunsCompletelyInside)
{
    // Long enough that the click lands within the bound, give or take the quick steps between two
    // readings of the pump's clock.
    constexpr int outerCount = 200;
    bool nested = false;
    int stepsSeen = 0;
    QObject::connect(form->MemoOut, &MemoEdit::TextChanged, form.get(), [&] {
        // After the outer print's fifth value, click Fill for three values; the bound passes here.
        if (!nested && NumberCount == outerCount && ++stepsSeen == 6) {
            nested = true;
            FillSoon("3");
            std::this_thread::sleep_for(PumpBound);
        }
    });
    Fill(QString::number(outerCount));
    ASSERT_TRUE(nested);

    // The inner Fill replaced the text with its three values; the outer print went on appending
    // its remaining values after them.
    EXPECT_EQ(NumberCount, 3);
    const QString text = form->MemoOut->Text();
    const QString inner = PrintedList(0, 3);
    ASSERT_TRUE(text.startsWith(inner)) << text.toStdString();
    const QString tail = text.mid(inner.size());
    int resumedAt = -1;
    for (int k = 3; k < outerCount; ++k)
        if (tail == PrintedList(k, outerCount))
            resumedAt = k;
    EXPECT_GE(resumedAt, 5) << text.toStdString();

    // Three status pieces: the inner Fill's two, then the outer print time.
    EXPECT_EQ(form->LabelStatus->text().count("Массив напечатался за"), 2);
    EXPECT_TRUE(form->LabelStatus->text().startsWith("Массив заполнился за "));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

TEST_F(WindowTest, APrintTheOutputRefusesEndsFillAndKeepsTheValuesPrinted)
{
    Fill("2");
    form->ButtonSolve->setEnabled(false);
    form->MemoOut->SetCapacity(30);
    Fill("20");

    EXPECT_EQ(dialogs.errors, QStringList{"Text exceeds memo capacity."});
    EXPECT_EQ(NumberCount, 20);
    const QString text = form->MemoOut->Text();
    int printed = 0;
    while (printed < 20 && PrintedList(0, printed + 1).size() <= 30)
        ++printed;
    EXPECT_EQ(text, PrintedList(0, printed));
    EXPECT_TRUE(QRegularExpression("^Массив заполнился за \\d+ мс$")
                    .match(form->LabelStatus->text())
                    .hasMatch());
    EXPECT_FALSE(form->ButtonSolve->isEnabled());
}

TEST_F(WindowTest, AFailureInANestedCommandEndsOnlyThatCommand)
{
    FillSoon("x");
    Fill("20");
    EXPECT_EQ(dialogs.errors, QStringList{"'x' is not a valid integer value."});
    EXPECT_EQ(NumberCount, 20);
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 20));
    EXPECT_TRUE(FillStatus.match(form->LabelStatus->text()).hasMatch());
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

// A click that comes back from every pump step of the command it started, over and over: the
// commands nest to the bound, every click beyond it is refused with the beep, and those that ran
// end as nested commands do. Every step handles what is queued here, so that a refused click's
// successor lands at once however short the commands: when a click lands is the pump's concern.
class NestingTest : public FileWindowTest
{
  protected:
    static constexpr int Clicks = 100;

    void SetUp() override
    {
        FileWindowTest::SetUp();
        SetPumpMode(PumpMode::EveryStep);
    }
    void TearDown() override
    {
        SetPumpMode(PumpMode::Bounded);
        FileWindowTest::TearDown();
    }

    void ClickOverAndOver(const std::function<void()>& click)
    {
        std::function<void()> clickAgain = [&] {
            if (++clicked_ < Clicks)
                QMetaObject::invokeMethod(form.get(), clickAgain, Qt::QueuedConnection);
            click();
        };
        clickAgain();
        EXPECT_EQ(clicked_, Clicks);
        EXPECT_EQ(dialogs.beeps, Clicks - TFormMain::MaxNestedCommands);
        EXPECT_TRUE(dialogs.errors.isEmpty());
        EXPECT_FALSE(form->Timer1.Enabled());
    }

    int clicked_ = 0;
};

TEST_F(NestingTest, FillInsideFillStopsAtTheBound)
{
    ClickOverAndOver([this] { Fill("300"); });
    // The outermost Fill went on last: its values, its print and its two times.
    EXPECT_EQ(NumberCount, 300);
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 300));
    EXPECT_TRUE(FillStatus.match(form->LabelStatus->text()).hasMatch())
        << form->LabelStatus->text().toStdString();
    EXPECT_EQ(form->windowTitle(), QString("299"));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

TEST_F(NestingTest, SolveInsideSolveStopsAtTheBound)
{
    Fill("300");
    ClickOverAndOver([this] { form->ButtonSolve->click(); });
    EXPECT_EQ(dialogs.messages.size(), TFormMain::MaxNestedCommands);
    EXPECT_EQ(dialogs.messages.count(dialogs.messages.value(0)), TFormMain::MaxNestedCommands)
        << "every Solve found the same run";
}

TEST_F(NestingTest, OpenInsideItsPrintStopsAtTheBound)
{
    Fill("300");
    const QString printed = form->MemoOut->Text();
    dialogs.fileAnswer = WriteFile("list.txt", printed.toUtf8());
    ClickOverAndOver([this] { form->ButtonOPen->click(); });
    EXPECT_EQ(dialogs.offeredPaths.size(), TFormMain::MaxNestedCommands);
    EXPECT_EQ(NumberCount, 300);
}
