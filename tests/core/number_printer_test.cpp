#include "core/number_printer.h"

#include "core/failures.h"
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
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
    std::string Text() const override { return text; }
    void SetText(std::string_view replacement) override
    {
        if (replacement.size() > capacity)
            throw EInvalidOperation();
        text = replacement;
    }
    void Append(std::string_view suffix) override { SetText(text + std::string(suffix)); }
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

} // namespace
