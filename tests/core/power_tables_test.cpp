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

int BitLength(const BigInteger& value)
{
    return 32 * static_cast<int>(value.size() - 1) + std::bit_width(value.back());
}

bool Bit(const BigInteger& value, int index)
{
    return value[index / 32] >> (index % 32) & 1;
}

// The value rounded to a 64-bit significand, ties to even, as an extended number.
long double RoundToExtended(const BigInteger& value)
{
    const int shift = std::max(BitLength(value) - 64, 0);
    std::uint64_t significand = 0;
    for (int i = shift + 63; i >= shift; --i)
        significand = significand << 1 | (i < BitLength(value) && Bit(value, i));
    bool roundUp = false;
    if (shift > 0 && Bit(value, shift - 1)) {
        bool below = false;
        for (int i = 0; i < shift - 1 && !below; ++i)
            below = Bit(value, i);
        roundUp = below || (significand & 1);
    }
    long double rounded = static_cast<long double>(significand);
    if (roundUp)
        rounded += 1; // exact, or 2^64, which is exact as well
    return std::ldexp(rounded, shift);
}

TEST(PowerTablesTest, EachEntryIsThePowerRoundedToNearest)
{
    BigInteger power{1};
    for (int exponent = 0; exponent <= 512 * 9; ++exponent, MultiplyBy10(power)) {
        SCOPED_TRACE(exponent);
        if (exponent < 32) {
            EXPECT_EQ(TenPowers[exponent], RoundToExtended(power));
        }
        if (exponent % 32 == 0 && exponent / 32 >= 1 && exponent / 32 <= 15) {
            EXPECT_EQ(TenPowers32[exponent / 32 - 1], RoundToExtended(power));
        }
        if (exponent % 512 == 0 && exponent / 512 >= 1) {
            EXPECT_EQ(TenPowers512[exponent / 512 - 1], RoundToExtended(power));
        }
    }
}

} // namespace
