// The benchmarks' median of a series of runs, also of a series without a sample.
#include "../../bench/timing.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(BenchTiming, TheMedianOfASeriesAndOfOneWithoutSamples)
{
    EXPECT_EQ(Median({3.0, 1.0, 2.0}), 2.0);
    EXPECT_TRUE(std::isnan(Median({})));
}

} // namespace
