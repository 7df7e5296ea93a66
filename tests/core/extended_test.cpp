/*
 * Checks arithmetic, comparison and conversion of SoftExtended, a software form of the 80-bit
 * extended format, and the search's shorter way to a sum rounded through that format. Tables hold
 * cases worked out by hand; long random runs compare two ways to the same result. On x86 the
 * second way is the x87 itself: operands are built as encodings, passed over by ToHardware, and
 * the hardware's results come back through FromHardware. Results are compared by SameBits, and the
 * generators have fixed seeds, so a failing run can be repeated.
 */
#include "core/run_search_sum.h"
#include "core/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/x87_bits.h"

namespace {

// The significand's leading bit, which this format stores explicitly: set in normal numbers,
// infinities and NaNs, clear in zeros and subnormals.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr double Inf = std::numeric_limits<double>::infinity();

// signField holds the sign in bit 15 and the biased exponent in the 15 bits below; nothing here
// checks that the significand's leading bit suits it.
SoftExtended Soft(std::uint16_t signField, std::uint64_t significand)
{
    return SoftExtended::FromBits(signField, significand);
}

// Equal encodings, or both NaN: which NaN an operation gives is left open.
::testing::AssertionResult SameBits(SoftExtended got, SoftExtended expected)
{
    if ((got.IsNaN() && expected.IsNaN()) ||
        (got.SignField() == expected.SignField() && got.Significand() == expected.Significand()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << "got " << got.SignField() << ":" << got.Significand() << ", expected "
           << expected.SignField() << ":" << expected.Significand();
}

::testing::AssertionResult SameBits(double got, double expected)
{
    // Bits are compared because == would take -0.0 for 0.0 and would reject a pair of NaNs.
    if ((std::isnan(got) && std::isnan(expected)) ||
        std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hexfloat << "got " << got << ", expected " << expected;
}

// Operands that reach every path: any encoding, values near 1, next to the extended and the
// double overflow and underflow, subnormal, zero and infinite, and significands with many
// trailing zeros, whose products and sums are exact or exact ties.
class Operands
{
  public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    // Draws a significand, then an exponent field from one of nine kinds, and last brings the two
    // into agreement, so that the result is a valid encoding whatever was drawn.
    SoftExtended Next()
    {
        std::uint64_t significand = random_();
        // % binds tighter than <<, so this clears 0 to 63 low bits in about a quarter of the
        // draws.
        if (random_() % 4 == 0)
            significand &= ~std::uint64_t{0} << random_() % 64;
        int field = 0;
        switch (random_() % 9) {
        case 0:
            field = static_cast<int>(random_() % 0x8000);
            break;
        case 1:
            // Exponents from -70 to 69: two such operands often overlap within 64 bits, but can
            // also lie just too far apart.
            field = SoftExtended::Bias - 70 + static_cast<int>(random_() % 140);
            break;
        case 2:
            field = static_cast<int>(random_() % 80);
            break; // subnormal
        case 3:
            field = 0x7FFF - 1 - static_cast<int>(random_() % 80);
            break; // overflow
        case 4:
            // Exponents 1019 to 1026, on both sides of the largest double exponent, 1023.
            field = SoftExtended::Bias + 1023 - 4 + static_cast<int>(random_() % 8);
            break;
        case 5:
            // Exponents -1082 to -1013, which run from below half the smallest double (2^-1075)
            // through the double subnormals into its normal range.
            field = SoftExtended::Bias - 1022 - 60 + static_cast<int>(random_() % 70);
            break;
        case 6:
            // Exponents -8200 to 8199: a single operand is well within range, but the product of
            // two can reach just past either end of it, near 2^16384 and 2^-16382.
            field = SoftExtended::Bias - 8200 + static_cast<int>(random_() % 16400);
            break;
        case 7:
            field = random_() % 2 ? 0 : 0x7FFF;
            significand = field ? Top : 0;
            break;
        default:
            field = SoftExtended::Bias - 8 + static_cast<int>(random_() % 16);
            break;
        }
        // The leading bit has to match the field. A nonzero field without it is an encoding the
        // x87 rejects as invalid, and field 0 with it is a pseudo-denormal. With field 0x7FFF, Top
        // alone is infinity and further bits make a NaN, about one time in eight.
        if (field == 0x7FFF)
            significand = random_() % 8 ? Top : Top | random_() >> 1; // mostly infinity
        else if (field != 0)
            significand |= Top;
        else
            significand &= ~Top;
        const auto sign = static_cast<std::uint16_t>(random_() % 2 ? 0x8000 : 0);
        return Soft(static_cast<std::uint16_t>(sign | field), significand);
    }

    // A second operand close to the first: its negation or itself a few units off (cancellation
    // and carries), or scaled by a power of two to a chosen distance (ties and sticky bits).
    SoftExtended Near(SoftExtended a)
    {
        const std::uint64_t offset = random_() % 5;
        // 0 - offset wraps as an unsigned value, so adding it subtracts up to four units.
        std::uint64_t significand = a.Significand() + (random_() % 2 ? offset : 0 - offset);
        // Stepping below Top or past all ones would lose the leading bit of a normal number.
        // Setting it again keeps the encoding valid: Top - 1 becomes all ones with the same
        // exponent, and all ones + 1 becomes Top.
        if (significand < Top && a.Significand() >= Top)
            significand |= Top;
        int field = a.SignField() & 0x7FFF;
        if (field == 0)
            significand &= ~Top;
        // Lowers the exponent by 0 to 69. The significand has 64 bits, so at a distance of 64 the
        // second operand is worth half to one unit of the first, and beyond that it only decides
        // the rounding. The field stops at 1 to stay normal.
        if (random_() % 2 && field > 0 && field < 0x7FFF) {
            field -= static_cast<int>(random_() % 70);
            field = field < 1 ? 1 : field;
        }
        const std::uint16_t sign = random_() % 2 ? 0x8000 : 0;
        return Soft(static_cast<std::uint16_t>(((a.SignField() & 0x8000) ^ sign) | field),
                    significand);
    }

    std::mt19937_64& Random() { return random_; }

  private:
    std::mt19937_64 random_;
};

// Exact constants: significand * 2^exponent.
SoftExtended Exact(std::uint64_t significand, int exponent)
{
    // The leading bit is worth 2^63, hence the 63: Exact(Top, -63) is 1 and gets the field Bias.
    // This holds only for a significand with Top set and a result in the normal range.
    return Soft(static_cast<std::uint16_t>(exponent + 63 + SoftExtended::Bias), significand);
}

TEST(SoftExtendedTest, RoundsTheCasesThatMatter)
{
    const SoftExtended one = Exact(Top, -63);
    const SoftExtended halfUnit = Exact(Top, -127);  // half an ulp of 1
    const SoftExtended oddOne = Exact(Top | 1, -63); // 1 + 2^-63
    const SoftExtended largest = Soft(0x7FFE, ~std::uint64_t{0});
    // Field 0 has the same scale as field 1 but no leading bit. That is why the largest subnormal
    // plus this value carries straight into Soft(1, Top).
    const SoftExtended smallest = Soft(0, 1); // the smallest subnormal
    const SoftExtended zero = Soft(0, 0), minusZero = Soft(0x8000, 0);
    struct Case
    {
        const char* what;
        SoftExtended got, expected;
    };
    // One unit of 1 is 2^-63, but just below 1 it is 2^-64. So 1 - 2^-65 is a tie and goes to the
    // even 1, while taking off 2^-128 more gives all ones in the binade below. At the top, the
    // largest value has a unit of 2^16320, and Exact(Top, 16256) is 2^16319, half of that.
    const Case cases[] = {
        {"tie goes down to even", one + halfUnit, one},
        {"tie goes up to even", oddOne + halfUnit, Exact(Top | 2, -63)},
        {"above the tie goes up", one + Exact(Top | Top >> 2, -127), oddOne},
        {"a sticky bit far below breaks the tie", one + Exact(Top | 1, -127), oddOne},
        {"cancellation is exact", oddOne - one, Exact(Top, -63 - 63)},
        {"cancellation of equals gives +0", oddOne - oddOne, zero},
        {"subtracting a tiny value rounds back", one - Exact(Top, -300), one},
        {"a borrow into the binade below", one - Exact(Top | 1, -128),
         Exact(~std::uint64_t{0}, -64)},
        {"a tie in the binade below goes to even", one - Exact(Top, -128), one},
        {"-0 + -0 is -0", minusZero + minusZero, minusZero},
        {"+0 + -0 is +0", zero + minusZero, zero},
        {"0 * -1 is -0", zero * -one, minusZero},
        {"overflow gives infinity", largest * Exact(Top, -62), Soft(0x7FFF, Top)},
        {"largest plus half an ulp is infinity", largest + Exact(Top, 16256), Soft(0x7FFF, Top)},
        {"gradual underflow", smallest * Exact(Top, -62), Soft(0, 2)},
        {"subnormal tie to even", Soft(0, 3) / Exact(Top, -62), Soft(0, 2)},
        {"below half the smallest is zero", smallest / Exact(Top | 1, -62), zero},
        {"subnormal rounds up to the smallest normal", Soft(0, ~Top) + Soft(0, 1), Soft(1, Top)},
        {"division rounds", one / Exact(Top | Top >> 1, -63), Exact(0xAAAAAAAAAAAAAAAB, -64)},
        {"1 / 0 is infinity", one / zero, Soft(0x7FFF, Top)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(c.got, c.expected)) << c.what;
}

TEST(SoftExtendedTest, ConvertsToDoubleWithOneRounding)
{
    struct Case
    {
        SoftExtended value;
        double expected;
    };
    // A double keeps 53 of the 64 bits, so the low 11 are dropped and 1 << 10 is the tie. 3 << 10
    // is one double unit and a half: it lies between the odd 1 + 2^-52 and the even 1 + 2^-51 and
    // goes up. Below 2^-1022 more bits are dropped, and they have to go in the same single
    // rounding.
    const Case cases[] = {
        {Exact(Top | 1 << 10, -63), 1.0},                          // tie to even
        {Exact(Top | 3 << 10, -63), 1.0 + 0x1p-51},                // tie to even, upwards
        {Exact(Top | 1 << 10 | 1, -63), 1.0 + 0x1p-52},            // just above the tie
        {Exact(0xFFFFFFFFFFFFFC00, 960), Inf},                     // DBL_MAX + half an ulp
        {Exact(0xFFFFFFFFFFFFFBFF, 960), 0x1.fffffffffffffp+1023}, // just below it
        {Exact(Top, -1075 - 63), 0.0},                             // half the smallest: even
        {Exact(Top | 1, -1075 - 63), 0x1p-1074},                   // just above half of it
        {Exact(Top | Top >> 1, -1074 - 63), 0x1p-1073},            // 1.5 of it: tie to even
        {Exact(~std::uint64_t{0}, -1023 - 63), 0x1p-1022},         // rounds up to normal
        {Soft(0x8000, 0), -0.0},
        {Soft(1, Top), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(c.value.ToDouble(), c.expected)) << std::hexfloat << c.expected;
}

TEST(SoftExtendedTest, PortableWideArithmeticMatchesTheNative)
{
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000000; ++i) {
        // The random shifts give operands of all lengths from 1 to 64 bits; unshifted ones would
        // nearly always be long.
        const std::uint64_t a = random() >> random() % 64, b = random() >> random() % 64;
        const wide::U128 product = wide::PortableMultiply(a, b);
        const wide::U128 expected = wide::Multiply(a, b);
        ASSERT_EQ(product.high, expected.high);
        ASSERT_EQ(product.low, expected.low);
        // The divisor has its top bit set and the dividend's high half is below it, which keeps
        // the quotient within 64 bits.
        const std::uint64_t divisor = random() | Top;
        const wide::U128 dividend{random() % divisor, random()};
        // The quotient comes back in high and the remainder in low.
        const wide::U128 division = wide::PortableDivide(dividend, divisor);
        // quotient * divisor + remainder == dividend, remainder < divisor.
        ASSERT_LT(division.low, divisor);
        wide::U128 back = wide::Multiply(division.high, divisor);
        back.low += division.low;
        // An unsigned sum smaller than one of its addends has wrapped, so a carry goes into the
        // high half.
        back.high += back.low < division.low ? 1 : 0;
        ASSERT_EQ(back.high, dividend.high);
        ASSERT_EQ(back.low, dividend.low);
    }
}

// The shorter way of the search's sum against the sum in the extended format, around the cases
// where rounding twice differs: an exact sum next to the midpoint of two doubles.
TEST(SumThroughExtendedTest, EqualsTheSumInTheExtendedFormat)
{
    std::mt19937_64 random(5);
    const auto extendedSum = [](double a, double b) {
        return (SoftExtended(a) + SoftExtended(b)).ToDouble();
    };
    for (int i = 0; i < 2000000; ++i) {
        const double a = std::bit_cast<double>(random());
        double b = std::bit_cast<double>(random());
        // ilogb gives special values for zero, infinity and NaN, which would be useless as an
        // exponent; 0 stands in for them and for subnormals.
        const int scale = std::isnormal(a) ? std::ilogb(a) : 0;
        switch (i % 4) {
        case 0: { // near the midpoint: half an ulp of a, give or take a little
            // off is 0 to 63 times a power of two from 2^-53 to 1. With a = 1 and off = 0, b is
            // 2^-53, exactly half a unit; small values of off move it just short of that.
            const double off =
                std::ldexp(static_cast<double>(random() % 64), -static_cast<int>(random() % 54));
            b = std::ldexp(1.0 - off, scale - 53) * (random() % 2 ? 1 : -1);
            break;
        }
        case 1: // close in magnitude: cancellation
            b = -std::nextafter(a, random() % 2 ? Inf : -Inf);
            break;
        case 2: // any magnitude apart
            // The 52 random fraction bits under the exponent of 1.0 give a value from 1 up to 2,
            // which is then placed 0 to 69 binades below a.
            b = std::ldexp(std::bit_cast<double>(random() >> 12 | 0x3FF0000000000000),
                           scale - static_cast<int>(random() % 70));
            break;
        default:
            break;
        }
        if (std::isnan(a) || std::isnan(b))
            continue;
        ASSERT_TRUE(SameBits(SumThroughExtended(a, b), extendedSum(a, b)))
            << std::hexfloat << a << " + " << b;
    }
    const double max = std::numeric_limits<double>::max();
    // In the first pair the exact sum is 2^-105 below 1 + 3 * 2^-53, the midpoint of two doubles.
    // Rounded once it gives 1 + 2^-52; the extended format first rounds it to the midpoint, and
    // the tie then goes to the even 1 + 2^-51.
    const double pairs[][2] = {
        {1.0 + 0x1p-51, -(0x1p-53 + 0x1p-105)},     // rounds twice differently
        {max, 0x1p970 - 0x1p900},                   // to the midpoint above the largest: overflow
        {max, 0x1p969},                             // stays the largest
        {-max, -0x1p970},                           // the exact tie above: overflow
        {0x1p-1022, -0x1p-1074},                    // into the subnormals, exact
        {0x1.c0ce7ae5b8806p-1022, 0x1.e3b7cp-1052}, // exact, in the lowest normal binade
        {0.0, -0.0},
        {-0.0, -0.0},
        {1.0, -1.0},
        {Inf, -Inf},
        {Inf, 1.0},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_TRUE(SameBits(SumThroughExtended(a, b), extendedSum(a, b)))
            << std::hexfloat << a << " + " << b;
}

#if defined(__x86_64__) || defined(__i386__)

// hexfloat shows the operands exactly. The assertions call this only on failure, so the millions
// of passing checks do not pay for the formatting.
std::string Operation(long double x, long double y)
{
    std::ostringstream text;
    text << std::hexfloat << "operands " << x << " and " << y;
    return text.str();
}

// Millions of operand pairs of every kind, each operation against the x87, bit for bit.
TEST(SoftExtendedTest, AgreesWithTheX87)
{
    Operands operands(20240601);
    for (int i = 0; i < 2000000; ++i) {
        const SoftExtended a = operands.Next();
        // Two independent operands are rarely close enough to cancel or tie, so each even round
        // derives the second from the first.
        const SoftExtended b = i % 2 ? operands.Next() : operands.Near(a);
        const long double x = ToHardware(a), y = ToHardware(b);
        ASSERT_TRUE(SameBits(a + b, FromHardware(x + y))) << Operation(x, y);
        ASSERT_TRUE(SameBits(a - b, FromHardware(x - y))) << Operation(x, y);
        ASSERT_TRUE(SameBits(a * b, FromHardware(x * y))) << Operation(x, y);
        ASSERT_TRUE(SameBits(a / b, FromHardware(x / y))) << Operation(x, y);
        // With a NaN on either side each of these four comparisons is false on the hardware, and
        // the software has to agree.
        ASSERT_EQ(a < b, x < y) << Operation(x, y);
        ASSERT_EQ(a <= b, x <= y) << Operation(x, y);
        ASSERT_EQ(a == b, x == y) << Operation(x, y);
        ASSERT_EQ(a >= b, x >= y) << Operation(x, y);
        ASSERT_TRUE(SameBits(a.ToDouble(), static_cast<double>(x))) << Operation(x, y);
        ASSERT_EQ(a.IsInf(), std::isinf(x)) << Operation(x, y);
    }
}

TEST(SoftExtendedTest, ConvertsLikeTheX87)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000000; ++i) {
        const double d = std::bit_cast<double>(random());
        ASSERT_TRUE(SameBits(SoftExtended(d), FromHardware(d))) << std::hexfloat << d;
        // The cast comes before the shift, so the shift keeps the sign and the values cover both
        // signs and all magnitudes.
        const auto n = static_cast<std::int64_t>(random()) >> random() % 64;
        ASSERT_TRUE(SameBits(SoftExtended(n), FromHardware(static_cast<long double>(n)))) << n;
        const std::uint64_t u = random() >> random() % 64;
        ASSERT_TRUE(SameBits(SoftExtended(u), FromHardware(static_cast<long double>(u)))) << u;
        // Truncation within the 64-bit range, fractions included.
        const long double t = std::ldexp(static_cast<long double>(random() | Top),
                                         -1 - static_cast<int>(random() % 128)) *
                              (random() % 2 ? 1 : -1);
        // Scaling by at least 2^-1 keeps the magnitude below 2^63, since the cast of a larger
        // value would be undefined; the smallest values, below 1, truncate to 0.
        ASSERT_EQ(FromHardware(t).TruncToInt64(), static_cast<std::int64_t>(t))
            << std::hexfloat << t;
    }
}

TEST(SumThroughExtendedTest, EqualsTheX87Sum)
{
    std::mt19937_64 random(13);
    for (int i = 0; i < 2000000; ++i) {
        const double a = std::bit_cast<double>(random());
        const int scale = std::isnormal(a) ? std::ilogb(a) : 0;
        const double b =
            i % 2 ? std::bit_cast<double>(random())
                  : std::ldexp(std::bit_cast<double>(random() >> 12 | 0x3FF0000000000000),
                               scale - static_cast<int>(random() % 66));
        // b is widened to long double for the addition, so the sum is rounded to 64 bits first and
        // to a double by the outer cast.
        const double expected = static_cast<double>(static_cast<long double>(a) + b);
        ASSERT_TRUE(SameBits(SumThroughExtended(a, b), expected))
            << std::hexfloat << a << " + " << b;
    }
}

#endif

} // namespace
