/*
 * Rebuilds each power of ten in exact integer arithmetic and holds the entries of the power tables
 * against it. Non-negative powers are rounded to a 64-bit significand and compared for equality.
 * Negative powers are not computed, as they have no finite integer form: the entry is split into
 * significand and exponent, and its error is bounded by multiplying through with the divisor. A
 * second test feeds that bound the neighbours of the entries, to show that it rejects them.
 */
#include "core/power_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A non-negative integer of any size: 32-bit limbs, least significant first.
using BigInteger = std::vector<std::uint32_t>;

void MultiplyBy10(BigInteger& value)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : value) {
        const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        value.push_back(static_cast<std::uint32_t>(carry));
}

// Needs a nonzero top limb, since bit_width(0) would undercount; {0, 1}, which is 2^32, gives 32 +
// 1 = 33.
int BitLength(const BigInteger& value)
{
    return 32 * static_cast<int>(value.size() - 1) + std::bit_width(value.back());
}

bool Bit(const BigInteger& value, int index)
{
    return value[index / 32] >> (index % 32) & 1;
}

// The value rounded to a 64-bit significand, ties to even, as an extended number.
Extended RoundToExtended(const BigInteger& value)
{
    // Negative for values under 64 bits: 1 gives -63, and the loop then shifts in zeros for the
    // negative indices, leaving 2^63. 10^20 has 67 bits, so its shift is 3 and three bits are
    // dropped.
    int shift = BitLength(value) - 64;
    std::uint64_t significand = 0;
    for (int i = shift + 63; i >= shift; --i)
        significand = significand << 1 | (i >= 0 && Bit(value, i));
    bool roundUp = false;
    if (shift > 0 && Bit(value, shift - 1)) {
        bool below = false;
        for (int i = 0; i < shift - 1 && !below; ++i)
            below = Bit(value, i);
        // The highest dropped bit is set, so the rest is at least half: any lower bit makes it
        // more, and an exact half goes up only from an odd significand.
        roundUp = below || (significand & 1);
    }
    // Rounding up all ones wraps to 0; the true result 2^64 is kept as 2^63 with the exponent one
    // higher.
    if (roundUp && ++significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++shift;
    }
    return ExtendedOf(significand, shift);
}

// A positive finite x as significand * 2^-exponent, the significand of 64 bits.
struct Parts
{
    std::uint64_t significand;
    int exponent;
};

Parts PartsOf(Extended x)
{
#ifdef TARVEKO_HARDWARE_EXTENDED
    int binaryExponent = 0;
    // The fraction lies in [0.5, 1), so scaling by 2^64 gives an integer with its top bit set; 1
    // is 0.5 * 2^1 and becomes 2^63 with exponent 63.
    const long double fraction = std::frexp(x, &binaryExponent);
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), 64 - binaryExponent};
#else
    return {x.Significand(), SoftExtended::Bias + 63 - (x.SignField() & SoftExtended::MaxField)};
#endif
}

BigInteger Multiply(const BigInteger& a, const BigInteger& b)
{
    BigInteger product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            const std::uint64_t sum = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        // Earlier rows reached only up to the limb below this one, so assigning loses nothing.
        product[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    // Compare orders by limb count first, so leading zero limbs must go.
    while (product.size() > 1 && product.back() == 0)
        product.pop_back();
    return product;
}

BigInteger PowerOfTwo(unsigned exponent)
{
    BigInteger power(exponent / 32 + 1, 0);
    power.back() = std::uint32_t{1} << (exponent % 32);
    return power;
}

int Compare(const BigInteger& a, const BigInteger& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a - b for a >= b.
BigInteger Subtract(BigInteger a, const BigInteger& b)
{
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t difference = std::int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        borrow = difference < 0;
        // A negative difference borrows 2^32 from the next limb.
        a[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    while (a.size() > 1 && a.back() == 0)
        a.pop_back();
    return a;
}

// Whether x = s * 2^-e (s of 64 bits) is the extended value nearest to 1 / divisor, ties to even:
// |s / 2^e - 1 / divisor| <= 1 / 2^(e + 1), that is |2 s divisor - 2^(e + 1)| <= divisor.
bool IsNearestReciprocal(Parts x, const BigInteger& divisor)
{
    const auto [s, e] = x;
    // 2s needs 65 bits, hence three limbs.
    const BigInteger twice =
        Multiply(divisor, {static_cast<std::uint32_t>(s << 1), static_cast<std::uint32_t>(s >> 31),
                           static_cast<std::uint32_t>(s >> 63)});
    const BigInteger power = PowerOfTwo(static_cast<unsigned>(e + 1));
    const BigInteger off =
        Compare(twice, power) >= 0 ? Subtract(twice, power) : Subtract(power, twice);
    const int against = Compare(off, divisor);
    return against < 0 || (against == 0 && (s & 1) == 0);
}

TEST(PowerTablesTest, EachEntryIsThePowerRoundedToNearest)
{
    BigInteger power{1};
    // The increment keeps power equal to 10^exponent; 512 * 9 is the exponent of the last
    // TenPowers512 entry checked.
    for (int exponent = 0; exponent <= 512 * 9; ++exponent, MultiplyBy10(power)) {
        SCOPED_TRACE(exponent);
        if (exponent < 32) {
            EXPECT_EQ(TenPowers[exponent], RoundToExtended(power));
        }
        // This table starts at 10^32, so exponent 32 is index 0 and 480 is index 14.
        if (exponent % 32 == 0 && exponent / 32 >= 1 && exponent / 32 <= 15) {
            EXPECT_EQ(TenPowers32[exponent / 32 - 1], RoundToExtended(power));
        }
        if (exponent % 512 == 0 && exponent / 512 >= 1) {
            EXPECT_EQ(TenPowers512[exponent / 512 - 1], RoundToExtended(power));
        }
        if (exponent <= 340) {
            EXPECT_EQ(TenPowersByExponent[exponent - TenPowersByExponentFirst],
                      RoundToExtended(power));
        }
        if (exponent >= 1 && -exponent >= TenPowersByExponentFirst) {
            EXPECT_TRUE(IsNearestReciprocal(
                PartsOf(TenPowersByExponent[-exponent - TenPowersByExponentFirst]), power));
        }
    }
    // Exponents run from TenPowersByExponentFirst through 340, both included.
    EXPECT_EQ(TenPowersByExponent.size(), 341u - TenPowersByExponentFirst);
}

// The check above catches an entry one unit off in its last place.
TEST(PowerTablesTest, TheNearestCheckTellsANeighbourApart)
{
    BigInteger power{1};
    for (int exponent = 1; exponent <= 300; ++exponent) {
        MultiplyBy10(power);
        const auto [s, e] = PartsOf(TenPowersByExponent[-exponent - TenPowersByExponentFirst]);
        constexpr std::uint64_t Top = std::uint64_t{1} << 63;
        // At the ends of the significand range the neighbour lies in the next binade, so the
        // exponent moves too: below 2^63 comes 2^64 - 1 at half the scale.
        const Parts below = s == Top ? Parts{~std::uint64_t{0}, e + 1} : Parts{s - 1, e};
        const Parts above = s == ~std::uint64_t{0} ? Parts{Top, e - 1} : Parts{s + 1, e};
        ASSERT_FALSE(IsNearestReciprocal(below, power)) << exponent;
        ASSERT_FALSE(IsNearestReciprocal(above, power)) << exponent;
    }
}

} // namespace
