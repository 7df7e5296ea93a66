#include "core/run_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/extended.h"
#include "core/failures.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// A list whose left-scan sum q + p rounds differently through the extended format: the exact sum
// lies just below the midpoint of two doubles, the 64-bit rounding lands on that midpoint, and the
// tie then goes to the even neighbour above.
const double RoundingP = -(std::ldexp(1.0, -53) + std::ldexp(1.0, -105));
const double RoundingQ = 1.0 + std::ldexp(1.0, -51);
const double RoundingR = -RoundingQ;

// Holds a list in static-sized storage the way the window does, and counts pump steps.
class RunSearchTest : public ::testing::Test
{
  protected:
    void Load(const std::vector<double>& values)
    {
        std::copy(values.begin(), values.end(), numbers->begin());
        count = static_cast<int>(values.size());
    }

    double Search(int& start, int& finish)
    {
        return FindClosestRun(*numbers, 0, count - 1, start, finish, pump);
    }

    std::unique_ptr<TNumberArray> numbers = std::make_unique<TNumberArray>();
    int count = 0;
    int pumpSteps = 0;
    MessagePump pump = [this] { ++pumpSteps; };
};

std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TEST(NearerToZeroTest, ReturnsTheSecondOnEqualMagnitudes)
{
    EXPECT_EQ(Bits(NearerToZero(1.0, 2.0)), Bits(1.0));
    EXPECT_EQ(Bits(NearerToZero(-2.0, 1.0)), Bits(1.0));
    EXPECT_EQ(Bits(NearerToZero(3.0, -3.0)), Bits(-3.0));
    EXPECT_EQ(Bits(NearerToZero(-3.0, 3.0)), Bits(3.0));
    EXPECT_EQ(Bits(NearerToZero(0.0, -0.0)), Bits(-0.0));
    EXPECT_EQ(Bits(NearerToZero(-0.0, 0.0)), Bits(0.0));
}

TEST_F(RunSearchTest, ResultsFollowTheSchemeBitForBit)
{
    struct Case
    {
        std::vector<double> values;
        double sum;
        int start;
        int finish;
    };
    const Case cases[] = {
        {{7}, 7, 0, 0},
        {{3, -3}, 0, 0, 1},
        {{-4, 2}, 2, 1, 1},
        {{4, 10, -4}, -4, 2, 2},
        {{1, 2, -2, 1}, 1, 3, 3},
        {{6, -4, 1, 3}, 1, 2, 2},
        {{-2, 1, 1}, 0, 0, 2},
        {{-3, -3, -2, 4}, -1, 1, 3},
        {{7, 2, -2, 9}, 0, 1, 2},
        {{0.1, 0.2, -0.3}, -0.09999999999999997779553950749686919152736663818359375, 1, 2},
        {{RoundingP, RoundingQ, RoundingR}, 0, 0, 2},
        // A side whose every sum exceeds FarSum has no run: the halves decide.
        {{1e300, -1e300}, -1e300, 1, 1},
        {{1e300, -1e300, 1e300}, 1e300, 2, 2},
        // An infinite value passes through the sums without failure.
        {{Infinity, 1}, 1, 1, 1},
        {{-0.0, 0.0}, 0.0, 1, 1},
        {{0.0, -0.0}, -0.0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        Load(c.values);
        int start = -7, finish = -7;
        const double sum = Search(start, finish);
        EXPECT_EQ(Bits(sum), Bits(c.sum)) << sum;
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(finish, c.finish);
    }
}

TEST_F(RunSearchTest, SumsRoundThroughTheExtendedFormat)
{
    // The claim behind the table's rounding case: one rounding of q + p gives the lower neighbour,
    // rounding through 64 bits first gives the upper one, which the crossing run then cancels.
    // q + p rounds through 64 bits where double arithmetic runs on the x87 (32-bit x86); fma rounds
    // q * 1 + p once everywhere, its 1 opaque so that the compiler does not make it an addition.
    const volatile double one = 1.0;
    const double once = std::fma(RoundingQ, one, RoundingP);
    const double twice = ToDouble(Extended(RoundingQ) + Extended(RoundingP));
    EXPECT_EQ(once, 1.0 + std::ldexp(1.0, -52));
    EXPECT_EQ(twice, RoundingQ);
    EXPECT_NE(once + RoundingR, 0.0);
    EXPECT_EQ(twice + RoundingR, 0.0);
}

TEST_F(RunSearchTest, EmptyRangeGivesFarSumAndLeavesPositions)
{
    int start = 5, finish = 6;
    EXPECT_EQ(Bits(Search(start, finish)), Bits(FarSum));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(finish, 6);
    EXPECT_EQ(pumpSteps, 1);
}

TEST_F(RunSearchTest, OutOfRangeSumsFailAndLeavePositions)
{
    struct Case
    {
        std::vector<double> values;
        bool overflow;
        std::string message;
    };
    const Case cases[] = {
        {{1e308, 1e308, 1e308}, true, "Floating point overflow"},
        // Fails only inside the left half's own scan, after the top level has finished its scans.
        {{1e308, 1e308, -1e308, 1, 2}, true, "Floating point overflow"},
        {{Infinity, -Infinity, 0}, false, "Invalid floating point operation"},
        // The left scan's late overflow comes before the right scan's early invalid operation.
        {{1e308, 1, 1e308, Infinity, -Infinity, 0}, true, "Floating point overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        Load(c.values);
        int start = 5, finish = 6;
        try {
            Search(start, finish);
            ADD_FAILURE() << "the search did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(dynamic_cast<const EOverflow*>(&failure) != nullptr, c.overflow);
            EXPECT_EQ(failure.what(), c.message);
        }
        EXPECT_EQ(start, 5);
        EXPECT_EQ(finish, 6);
    }
}

TEST_F(RunSearchTest, PumpsOncePerCall)
{
    for (int n : {1, 2, 3, 7, 100000}) {
        SCOPED_TRACE(n);
        Load(std::vector<double>(n, 1.0));
        pumpSteps = 0;
        int start = 0, finish = 0;
        Search(start, finish);
        EXPECT_EQ(pumpSteps, 2 * n - 1);
    }
}

TEST_F(RunSearchTest, ReadsChangesMadeDuringThePump)
{
    // Calls run low..high = 0..3, 0..1, 0..0, 1..1, 2..3, ...: the fifth step starts the right
    // half.
    Load({1, 2, 3, 4});
    pump = [this] {
        if (++pumpSteps == 5)
            (*numbers)[3] = -3;
    };
    int start = 0, finish = 0;
    EXPECT_EQ(Search(start, finish), 0.0);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(finish, 3);
}

} // namespace
