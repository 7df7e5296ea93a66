#include "core/number_text.h"

#include "core/number_text_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Puts the decimal symbol back for the next test.
class NumberTextTest : public ::testing::Test
{
  protected:
    void TearDown() override { SetDecimalSymbol(U"."); }
};

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct TextCase
{
    double value;
    const char* withDot;
    const char* withComma;
};

const TextCase TextCases[] = {
    {0.0, "0", "0"},
    {-0.0, "0", "0"},
    {-1000, "-1000", "-1000"},
    {999, "999", "999"},
    {1.5, "1.5", "1,5"},
    {-0.5, "-0.5", "-0,5"},
    {0.1 + 0.2, "0.3", "0,3"},
    {1.0 / 3, "0.333333333333333", "0,333333333333333"},
    {2.0 / 3, "0.666666666666667", "0,666666666666667"},
    {12345.678, "12345.678", "12345,678"},
    {1e14, "100000000000000", "100000000000000"},
    {999999999999999, "999999999999999", "999999999999999"},
    {1e15, "1E15", "1E15"},
    {1.23e15, "1.23E15", "1,23E15"},
    {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
    {0.0001, "0.0001", "0,0001"},
    {0.000123, "0.000123", "0,000123"},
    {0.00001, "1E-5", "1E-5"},
    {0.000099999, "9.9999E-5", "9,9999E-5"},
    {1.7e38, "1.7E38", "1,7E38"},
    {1e100, "1E100", "1E100"},
    {Max, "1.79769313486232E308", "1,79769313486232E308"},
    {Tiny, "4.94065645841247E-324", "4,94065645841247E-324"},
    {-Tiny, "-4.94065645841247E-324", "-4,94065645841247E-324"},
    // 18 digits 123456789012345500: the 16th digit decides, not the exact value.
    {123456.7890123455, "123456.789012346", "123456,789012346"},
    // The notation follows the rounded value.
    {999999999999999.5, "1E15", "1E15"},
    {0.00009999999999999999, "0.0001", "0,0001"},
    {-999999999999999.5, "-1E15", "-1E15"},
    {9.99999999999999e-5, "9.99999999999999E-5", "9,99999999999999E-5"},
    {0.000999999999999999, "0.000999999999999999", "0,000999999999999999"},
    {1.5e-5, "1.5E-5", "1,5E-5"},
    {1e16, "1E16", "1E16"},
    {123456789012345.6, "123456789012346", "123456789012346"},
    {-12345678901234.5, "-12345678901234.5", "-12345678901234,5"},
    // Scientific: the exponent has no plus sign and no leading zeros.
    {1e-100, "1E-100", "1E-100"},
    {2.5e-308, "2.5E-308", "2,5E-308"},
    {Inf, "INF", "INF"},
    {-Inf, "-INF", "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
    {-std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
    {std::numeric_limits<double>::signaling_NaN(), "NAN", "NAN"},
};

TEST_F(NumberTextTest, TextsWithEitherDecimalSymbol)
{
    for (const TextCase& c : TextCases) {
        SetDecimalSymbol(U".");
        EXPECT_EQ(NumberText(c.value), c.withDot) << c.withDot;
        SetDecimalSymbol(U",");
        EXPECT_EQ(NumberText(c.value), c.withComma) << c.withDot;
    }
}

TEST_F(NumberTextTest, LongestTextHas22Characters)
{
    EXPECT_EQ(NumberText(-Tiny).size(), 22u);
}

TEST_F(NumberTextTest, DecimalSymbolIsOneCharacterOrDot)
{
    struct SymbolCase
    {
        std::u32string setting;
        std::string symbol;
    };
    const SymbolCase cases[] = {
        {U",", ","},
        {U"", "."},
        {U",,", "."},
        {U" ,", "."},
        {U"\u066B", "\u066B"},         // Arabic decimal separator, two UTF-8 bytes
        {U"\U0001D7CE", "\U0001D7CE"}, // four UTF-8 bytes
        {std::u32string(1, char32_t{0xD800}), "."},
        {std::u32string(1, char32_t{0x110000}), "."},
    };
    for (const SymbolCase& c : cases) {
        SetDecimalSymbol(c.setting);
        EXPECT_EQ(DecimalSymbol, c.symbol) << c.symbol;
    }
    SetDecimalSymbol(U"\u066B");
    EXPECT_EQ(NumberText(-0.5), "-0\u066B5");
    EXPECT_EQ(NumberText(1.25e20), "1\u066B25E20");
}

// The bound callers size their buffers by is reached by the longest text with the longest symbol.
TEST_F(NumberTextTest, TheLongestTextFillsItsBoundExactly)
{
    SetDecimalSymbol(U"\U0001D7CE");
    char text[MaxNumberTextBytes];
    char* end = WriteNumberText(-Tiny, text);
    EXPECT_EQ(std::string(text, end), "-4\U0001D7CE94065645841247E-324");
    EXPECT_EQ(end - text, std::ptrdiff_t(MaxNumberTextBytes));
}

// A double's bits, copied from the object: an unoptimised std::bit_cast loads it onto the x87 on
// 32-bit x86, which quiets a signalling NaN and raises the invalid-operation flag.
std::uint64_t BitsOf(const double& value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool IsSignallingNaN(std::uint64_t bits)
{
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    return magnitude > std::uint64_t{0x7FF} << 52 && (bits & std::uint64_t{1} << 51) == 0;
}

// Where doubles are computed on the x87 (32-bit x86), a double passed by value may travel through
// it between caller and callee, at the compiler's choice (clang at any optimisation, GCC when
// unoptimised, both in NumberText's own call of WriteNumberText): loading a signalling NaN there
// quiets it and raises the invalid-operation flag before NumberText looks at its bits. No
// signalling NaN can be handed to it intact, so there those inputs are left out.
#if defined(__i386__) && !defined(__SSE2_MATH__)
constexpr bool SignallingNaNsArrive = false;
#else
constexpr bool SignallingNaNsArrive = true;
#endif

// A text never fails: no step of it is an invalid operation, a division by zero or an overflow,
// a signalling NaN included, so those status flags stay clear.
TEST_F(NumberTextTest, RaisesNoFloatingPointException)
{
    int signalling = 0;
    auto print = [&signalling](const double& value) {
        if (IsSignallingNaN(BitsOf(value))) {
            ++signalling;
            if (!SignallingNaNsArrive)
                return;
        }
        NumberText(value);
    };
    std::mt19937_64 random(7);
    std::feclearexcept(FE_ALL_EXCEPT);
    for (const TextCase& c : TextCases)
        print(c.value);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        print(value);
    }
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
    EXPECT_GT(signalling, 1); // the cases' one and the random bits' own
}

// The fast paths must agree with the rule everywhere, also where the 16th to 18th digits sit
// at the rounding boundary and next to every power of ten.
TEST_F(NumberTextTest, AgreesWithDigitStringRule)
{
    std::mt19937_64 random(20240601);
    auto check = [](double v) { ASSERT_EQ(NumberText(v), ReferenceText(v)) << std::hexfloat << v; };
    for (int i = 0; i < 300000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            check(v);
    }
    // 16-digit decimals ending in 5 and 17- or 18-digit ones around them: the boundary cases.
    std::uniform_int_distribution<std::int64_t> mantissa(100000000000000, 999999999999999);
    std::uniform_int_distribution<int> power(-330, 310);
    for (int i = 0; i < 200000; ++i) {
        const std::string digits = std::to_string(mantissa(random));
        const char* const tails[] = {"5", "4999", "4995", "49949", "49951"};
        const std::string tail = tails[i % 5];
        const std::string text = digits + tail + "e" + std::to_string(power(random));
        check(std::strtod(text.c_str(), nullptr));
    }
    for (int e = -324; e <= 308; ++e) {
        const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        double below = p, above = p;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, Inf);
            check(below);
            check(above);
            check(-above);
        }
    }
    for (std::int64_t n = 999999999999990; n <= 1000000000000010; ++n) {
        check(static_cast<double>(n));
        check(static_cast<double>(n) + 0.5);
        check(static_cast<double>(n) - 0.25);
    }
}

} // namespace
