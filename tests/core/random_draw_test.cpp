/*
 * Pins the random sequence and its mapping to fill values. A draw first advances the 32-bit state
 * to s * 134775813 + 1, then returns the new state divided by 2^32, so the same seed gives the
 * same values.
 */
#include "core/random_draw.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// From seed 0: s1 = 1, s2 = 134775814, s3 = 134775814 * 134775813 + 1 mod 2^32, worked out as
// 18164519904586783 = 4229256 * 2^32 + 3698175007.
TEST(RandomGenerator, SequenceFromFixedSeed)
{
    RandomGenerator generator(0);
    const std::uint32_t states[] = {1u, 134775814u, 3698175007u};
    for (std::uint32_t state : states) {
        // Draw first, then read the state. Exact equality is fair because a 32-bit integer over
        // 2^32 fits a double.
        EXPECT_EQ(generator.NextFraction(), state / 4294967296.0);
        EXPECT_EQ(generator.State(), state);
    }
}

// s * 134775813 + 1 = -1 * 134775813 + 1 mod 2^32 from s = 2^32 - 1: the wrap-around.
TEST(RandomGenerator, StateWrapsModulo2To32)
{
    RandomGenerator generator;
    generator.Seed(0xFFFFFFFFu);
    generator.NextFraction();
    EXPECT_EQ(generator.State(), 0u - 134775813u + 1u);
    EXPECT_EQ(generator.State(), 4160191484u);
}

TEST(RandomGenerator, SeedRestartsTheSequence)
{
    RandomGenerator generator(12345);
    const double first = generator.NextFraction();
    // Moves the state on, so that only a real restart can repeat the first fraction.
    generator.NextFraction();
    generator.Seed(12345);
    EXPECT_EQ(generator.NextFraction(), first);
}

// The fraction is scaled by 2000, cut, and lowered by 1000: 0.0005 gives 1 and so -999, while
// 0.00049999 gives 0.99998 and so -1000.
TEST(FillValueFromFraction, WholeNumbersFromMinus1000To999)
{
    struct Case
    {
        double fraction;
        double value;
    };
    const Case cases[] = {
        {0.0, -1000},
        {0.5, 0},
        {0.4999, -1}, // 999.8 cut toward zero
        {0.0005, -999},
        {0.00049999, -1000},
        {4294967295 / 4294967296.0, 999}, // the largest draw
        {1 / 4294967296.0, -1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillValueFromFraction(c.fraction), c.value) << c.fraction;

    RandomGenerator generator(7);
    for (int i = 0; i < 100000; ++i) {
        const double value = FillValueFromFraction(generator.NextFraction());
        ASSERT_GE(value, -1000);
        ASSERT_LE(value, 999);
        ASSERT_EQ(value, static_cast<double>(static_cast<int>(value)));
    }
}

} // namespace
