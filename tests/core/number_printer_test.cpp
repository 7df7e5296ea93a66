#include "core/number_printer.h"

#include "core/failures.h"
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

// A text control that holds at most `capacity` bytes and refuses anything longer, keeping its
// text, as the real control does.
class FakeLines : public TextLines
{
  public:
    std::string text = "earlier text";
    std::size_t capacity = 1000000;

    void Clear() override { text.clear(); }
    void Append(std::string_view suffix) override
    {
        if (text.size() + suffix.size() > capacity)
            throw EInvalidOperation();
        text += suffix;
    }
};

class PrintNumbersTest : public ::testing::Test
{
  protected:
    void TearDown() override { SetDecimalSymbol(U"."); }

    void SetValues(std::initializer_list<double> list)
    {
        std::size_t k = 0;
        for (double v : list)
            values[k++] = v;
    }

    // Prints count values with a pump that counts its steps and runs `during(step)` in each.
    void Print(int count, const std::function<void(int)>& during = {})
    {
        PrintNumbers(values, count, lines, [&] {
            if (during)
                during(steps);
            ++steps;
        });
    }

    static TNumberArray values;
    FakeLines lines;
    int steps = 0;
};

TNumberArray PrintNumbersTest::values;

TEST_F(PrintNumbersTest, OneSpaceBeforeEachValue)
{
    SetValues({1.5, -2, 0.1 + 0.2, 0.0, -0.0});
    Print(3);
    EXPECT_EQ(lines.text, " 1.5 -2 0.3");
    EXPECT_EQ(steps, 3);

    SetDecimalSymbol(U",");
    Print(5);
    EXPECT_EQ(lines.text, " 1,5 -2 0,3 0 0");

    SetValues({-1000});
    Print(1);
    EXPECT_EQ(lines.text, " -1000");
}

TEST_F(PrintNumbersTest, NoValuesEmptiesTheText)
{
    for (int count : {0, -1, -2147483647 - 1}) {
        lines.text = "earlier text";
        Print(count);
        EXPECT_EQ(lines.text, "");
    }
    EXPECT_EQ(steps, 0);
}

TEST_F(PrintNumbersTest, RefusalKeepsTheValuesBeforeIt)
{
    SetValues({1, 22, 333, 4444});
    lines.capacity = std::string(" 1 22 333").size() + 2;
    EXPECT_THROW(Print(4), EInvalidOperation);
    EXPECT_EQ(lines.text, " 1 22 333");
    EXPECT_EQ(steps, 4); // the step before the refused value has run

    lines.capacity = 0;
    steps = 0;
    EXPECT_THROW(Print(4), EInvalidOperation);
    EXPECT_EQ(lines.text, "");
    EXPECT_EQ(steps, 1);
}

TEST_F(PrintNumbersTest, ChangesDuringAStepShowInWhatFollows)
{
    SetValues({1, 2, 3, 4});
    Print(4, [&](int step) {
        if (step == 2)
            lines.text += " typed"; // the user types into the control
        if (step == 3)
            values[3] = 0.5; // a nested command writes the list
    });
    EXPECT_EQ(lines.text, " 1 2 typed 3 0.5");
}

TEST_F(PrintNumbersTest, NestedPrintIsContinuedByTheOuterOne)
{
    SetValues({1, 2, 3});
    Print(3, [&](int step) {
        if (step == 1) {
            values[0] = 7;
            values[1] = 8;
            PrintNumbers(values, 1, lines, [] {});
        }
    });
    // The nested print empties the text and writes 7; the outer one goes on with values 1 and 2.
    EXPECT_EQ(lines.text, " 7 8 3");
}

// Spaces counted in whatever the text holds, offsets in UTF-16 units.
TEST(RunSelectionTest, CountsSpacesFromTheBeginning)
{
    constexpr int Last = std::numeric_limits<int>::max();
    const struct
    {
        std::u16string_view text;
        int start, finish;
        std::size_t from, to;
    } cases[] = {
        {u" 7 2 -2 9", 1, 2, 3, 8},      // values 1 and 2 with the space after them
        {u" 7 2 -2 9", 3, 3, 8, 9},      // the last value: no space follows, the text ends
        {u" 7 2 -2 9", 0, 3, 1, 9},      // the whole list
        {u"7", 1, 2, 1, 1},              // fewer spaces than either count: both at the end
        {u"", 0, 0, 0, 0},               // an empty text: an empty selection at 0
        {u"a b", 0, 5, 2, 3},            // no leading space: after the first space
        {u"  x", 0, 0, 1, 2},            // two spaces in a row are two separators
        {u" \U0001D7CE 1", 1, 1, 4, 5},  // a surrogate pair counts as two units
        {u" 1 2", Last - 1, Last, 4, 4}, // the largest positions do not overflow the count
    };
    for (const auto& c : cases) {
        const TextRange run = RunSelection(c.text, c.start, c.finish);
        EXPECT_EQ(run.start, c.from) << c.start << ".." << c.finish;
        EXPECT_EQ(run.end, c.to) << c.start << ".." << c.finish;
    }
}

// The selection is the inverse of the print: every run of a printed list selects the texts of its
// values and the one space after it, when there is one.
TEST_F(PrintNumbersTest, RunSelectionFindsEveryRunOfAPrint)
{
    SetValues({1.5, -2, 0.1 + 0.2, 1e20, -1000, 7});
    Print(6);
    const std::u16string text(lines.text.begin(), lines.text.end()); // the printed text is ASCII
    for (int start = 0; start < 6; ++start)
        for (int finish = start; finish < 6; ++finish) {
            std::u16string expected;
            for (int k = start; k <= finish; ++k) {
                const std::string value = NumberText(values[static_cast<std::size_t>(k)]);
                expected += std::u16string(value.begin(), value.end()) + u" ";
            }
            if (finish == 5)
                expected.pop_back();
            const TextRange run = RunSelection(text, start, finish);
            EXPECT_EQ(text.substr(run.start, run.end - run.start), expected)
                << start << ".." << finish;
        }
}

} // namespace
