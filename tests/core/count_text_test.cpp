/*
 * Runs CountFromText over a table of texts, each with the 32-bit value it must give or none if it
 * must throw, and then checks that the failure's message quotes the text unchanged. Accepted texts
 * have optional leading spaces, one optional sign and decimal digits, or hexadecimal ones after $,
 * x or 0x, with nothing behind them.
 */
#include "core/count_text.h"

#include "core/failures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct CountCase
{
    std::string text;
    std::optional<std::int32_t> count; // none: the text breaks the rule
};

// Decimal texts are checked against the signed range, hexadecimal ones are taken as a 32-bit
// pattern: $FFFFFFFF is -1, its negation is 1, and -$80000000 wraps back to itself. The smallest
// value is written as -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit int.
const CountCase CountCases[] = {
    {"20", 20},
    {"+20", 20},
    {"-20", -20},
    {"020", 20},
    {"00000000000000000020", 20},
    {" 20", 20},
    {"   -20", -20},
    {"$14", 20},
    {"x14", 20},
    {"X14", 20},
    {"0x14", 20},
    {"0X14", 20},
    {"$aF", 175},
    {"-$14", -20},
    {" +0x14", 20},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"-$80000000", -2147483647 - 1},
    // Leading zeros keep the value so far at 0, so they never count against the eight digits.
    {"$0FFFFFFFF", -1},
    {"$00000000014", 20},
    {"$100000000", std::nullopt},
    {"$FFFFFFFF0", std::nullopt},
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", -2147483647 - 1},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"0", 0},
    {"-0", 0},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"20 ", std::nullopt},
    {"2 0", std::nullopt},
    {"\t20", std::nullopt},
    {"20.0", std::nullopt},
    {"2e1", std::nullopt},
    {"1_000", std::nullopt},
    {"1,000", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-0X", std::nullopt},
    {"$ 14", std::nullopt},
    {"$-14", std::nullopt},
    {"$14G", std::nullopt},
    {"0$14", std::nullopt},
    {"00x14", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"- 1", std::nullopt},
    {"\u0662\u0660", std::nullopt}, // Arabic-Indic digits
    {"\uFF12\uFF10", std::nullopt}, // full-width digits
    {"20\u00A0", std::nullopt},
    {std::string("20\0", 3), std::nullopt},
};

TEST(CountFromText, FollowsTheCountRule)
{
    for (const CountCase& c : CountCases) {
        if (c.count) {
            EXPECT_EQ(CountFromText(c.text), *c.count) << "'" << c.text << "'";
        } else {
            EXPECT_THROW(CountFromText(c.text), EInvalidInteger) << "'" << c.text << "'";
        }
    }
}

TEST(CountFromText, FailureQuotesTheWholeText)
{
    using namespace std::string_literals;
    // An octal escape takes at most three digits, so the last text is '1', a NUL and '2'. The s
    // suffix keeps its full length; a plain literal would end at the NUL.
    const std::string texts[] = {"   ", "20 ", " 1,5 ", "Пять", "", "1\0002"s};
    for (const std::string& text : texts) {
        try {
            CountFromText(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EInvalidInteger& failure) {
            EXPECT_EQ(failure.Message(), "'" + text + "' is not a valid integer value");
        }
    }
}

} // namespace
