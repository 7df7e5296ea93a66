/*
 * Sets up a list by hand, clicks Solve and checks the answer box, the selected text and the time
 * added to the status line. Solve works on the shared Numbers and NumberCount and selects in the
 * output text, so Show has to bring these into agreement before the click. Besides the plain
 * answers, the tests cover repeated solves, a failing search and a Fill nested inside the search.
 */
#include <QRegularExpression>
#include <QThread>
#include <ostream>
#include <vector>

#include "app/application.h"
#include "window_fixture.h"

namespace {

// The sum is passed as text, so that its printed form is compared too.
QString Message(const char* sum, int start, int finish)
{
    return QString("Результат: %1, начало последовательности: %2, конец последовательности: %3")
        .arg(sum)
        .arg(start)
        .arg(finish);
}

struct RunCase
{
    std::vector<double> values;
    const char* sum;
    int start, finish;
    qsizetype selectionStart, selectionLength;
};

// Places count from 0 and include both ends, while a selection counts characters of the printed
// text. In the first row that text is " 7 2 -2 9": the 2 stands at 3, and five characters take in
// "2 -2" and the space after it. An empty list gives places 0 and 0 and an empty selection.
const RunCase RunCases[] = {
    {{7, 2, -2, 9}, "0", 1, 2, 3, 5},
    {{1, 2, -2, 1}, "1", 3, 3, 8, 1},
    {{7}, "7", 0, 0, 1, 1},
    {{}, "1.7E38", 0, 0, 0, 0},
    {{0.1, 0.2, -0.3}, "-0.1", 1, 2, 5, 8},
};

// googletest finds this through the argument's type, so it has to stay in the namespace of
// RunCase.
void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << Message(c.sum, c.start, c.finish).toStdString();
}

} // namespace

class SolveTest : public WindowTest
{
  protected:
    void Show(const std::vector<double>& values)
    {
        std::copy(values.begin(), values.end(), Numbers.begin());
        NumberCount = static_cast<int>(values.size());
        // Printed from the list just stored, since the expected selections count characters of
        // this text.
        form->MemoOut->SetText(PrintedList(0, NumberCount));
        form->ButtonSolve->setEnabled(true);
        form->LabelStatus->setText("Массив заполнился за 0 мс");
    }
};

class SolveRunTest : public SolveTest, public testing::WithParamInterface<RunCase>
{
};

TEST_P(SolveRunTest, ShowsTheRunAndSelectsItsText)
{
    const RunCase& c = GetParam();
    Show(c.values);
    form->ButtonSolve->click();
    EXPECT_EQ(dialogs.messages, QStringList{Message(c.sum, c.start, c.finish)});
    EXPECT_EQ(dialogs.captions, QStringList{ApplicationTitle()});
    EXPECT_EQ(form->focusWidget(), form->MemoOut);
    EXPECT_EQ(form->MemoOut->SelStart(), c.selectionStart);
    EXPECT_EQ(form->MemoOut->SelLength(), c.selectionLength);
    // The caret ends up behind the selection, in the first row at 3 + 5 = 8.
    EXPECT_EQ(form->MemoOut->CaretPosition(), c.selectionStart + c.selectionLength);
    EXPECT_TRUE(QRegularExpression("^Массив заполнился за 0 мс Решение получено за \\d+ мс$")
                    .match(form->LabelStatus->text())
                    .hasMatch())
        << form->LabelStatus->text().toStdString();
    EXPECT_FALSE(form->Timer1.Enabled());
}

INSTANTIATE_TEST_SUITE_P(Lists, SolveRunTest, testing::ValuesIn(RunCases));

TEST_F(SolveTest, TwoSolvesAppendTwoTimesInOrder)
{
    Show({3, -3});
    // The first box stays open a while: its time counts the ticks delivered meanwhile.
    dialogs.whileOpen = [] {
        // The event loop gets a turn every 10 ms, so that ticks are delivered while the box is
        // open.
        for (int i = 0; i < 10; ++i) {
            QThread::msleep(10);
            QApplication::processEvents();
        }
    };
    form->ButtonSolve->click();
    dialogs.whileOpen = nullptr;
    form->ButtonSolve->click();

    const QRegularExpression status(
        "^Массив заполнился за 0 мс Решение получено за (\\d+) мс Решение получено за (\\d+) мс$");
    const auto match = status.match(form->LabelStatus->text());
    ASSERT_TRUE(match.hasMatch()) << form->LabelStatus->text().toStdString();
    // Only the first time is sure to be above 0, as the second box does not stay open.
    EXPECT_GT(match.captured(1).toInt(), 0);
    EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(SolveTest, AFailingSearchLeavesTheStatusAndTheTickerRunning)
{
    // Each value fits a double, but two of them add up to 2e308, past the largest double of about
    // 1.8e308.
    Show({1e308, 1e308, 1e308});
    const QString status = form->LabelStatus->text();
    form->ButtonSolve->click();
    EXPECT_EQ(dialogs.errors, QStringList{"Floating point overflow."});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(form->LabelStatus->text(), status);
    EXPECT_TRUE(form->Timer1.Enabled());
}

TEST_F(SolveTest, AFillDuringTheSearchRunsInsideItAndSolveGoesOnWithItsList)
{
    Show({5, -1, 4, -3, 2, 8, -6, 1});
    // Queued before the click, so that Solve's first pump step runs it and the list of eight
    // becomes one of three.
    FillSoon("3");
    form->ButtonSolve->click();

    EXPECT_EQ(NumberCount, 3);
    EXPECT_EQ(dialogs.messages.size(), 1);
    // Fill replaced the status line; Solve then appended its piece to it.
    EXPECT_TRUE(QRegularExpression("^Массив заполнился за \\d+ мс Массив напечатался за \\d+ мс "
                                   "Решение получено за \\d+ мс$")
                    .match(form->LabelStatus->text())
                    .hasMatch())
        << form->LabelStatus->text().toStdString();
    // The selection is made on the new text.
    EXPECT_LE(form->MemoOut->SelStart() + form->MemoOut->SelLength(), form->MemoOut->Length());
    EXPECT_EQ(form->MemoOut->Text(), PrintedList(0, 3));
    EXPECT_FALSE(form->Timer1.Enabled());
}

TEST_F(SolveTest, AFillAfterSolvesKeepsOnlyItsOwnTimes)
{
    Show({3, -3});
    form->ButtonSolve->click();
    form->ButtonSolve->click();
    // A Fill starts the status line anew, so the pieces of both solves go.
    Fill("5");
    EXPECT_TRUE(QRegularExpression("^Массив заполнился за \\d+ мс Массив напечатался за \\d+ мс$")
                    .match(form->LabelStatus->text())
                    .hasMatch())
        << form->LabelStatus->text().toStdString();
}
