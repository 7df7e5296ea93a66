// The search against a model of its definition over many random lists. The model follows the
// divide-and-conquer scheme step by step, with no shortcut (no interleaved scans, no redo), and
// adds on whole numbers, so it depends on no floating-point format but double.

#include "core/run_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/failures.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// An unsigned whole number of 128 bits, in two halves: 32-bit targets have no 128-bit integer,
// and the model must add exactly on every one.
struct Wide
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend bool operator==(Wide, Wide) = default;
    friend std::strong_ordering operator<=>(Wide a, Wide b)
    {
        return a.high != b.high ? a.high <=> b.high : a.low <=> b.low;
    }
};

Wide operator+(Wide a, Wide b)
{
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

Wide operator-(Wide a, Wide b) // a >= b
{
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

Wide operator<<(Wide a, int n) // 0 <= n < 128
{
    if (n >= 64)
        return {a.low << (n - 64), 0};
    if (n == 0)
        return a;
    return {(a.high << n) | (a.low >> (64 - n)), a.low << n};
}

Wide operator>>(Wide a, int n) // 0 <= n < 128
{
    if (n >= 64)
        return {0, a.high >> (n - 64)};
    if (n == 0)
        return a;
    return {a.high >> n, (a.low >> n) | (a.high << (64 - n))};
}

int BitWidth(Wide m)
{
    return m.high != 0 ? 64 + std::bit_width(m.high) : std::bit_width(m.low);
}

// m of at most 53 significant bits as a double: each half converts exactly, and so does their sum.
double ToDouble(Wide m)
{
    return std::ldexp(static_cast<double>(m.high), 64) + static_cast<double>(m.low);
}

constexpr Wide One{0, 1};

// m > 0 rounded to `bits` significant bits, to nearest with ties to the even neighbour.
Wide RoundToBits(Wide m, int bits)
{
    const int dropped = BitWidth(m) - bits;
    if (dropped <= 0)
        return m;
    Wide kept = m >> dropped;
    const Wide rest = m - (kept << dropped);
    const Wide half = One << (dropped - 1);
    if (rest > half || (rest == half && kept.low % 2 == 1))
        kept = kept + One;
    return kept << dropped;
}

// Finite a + b as the search adds: the exact sum rounded to a 64-bit significand, then to double
// (infinite when that overflows).
double TwiceRoundedSum(double a, double b)
{
    if (a == 0 || b == 0)
        return a + b; // exact, the sign of a zero sum included
    if (std::fabs(a) < std::fabs(b))
        std::swap(a, b);
    int ea, eb;
    const double fa = std::frexp(std::fabs(a), &ea);
    const double fb = std::frexp(std::fabs(b), &eb);
    const int shift = ea - eb; // |a| >= |b|, so shift >= 0
    // |b| is then below half a unit in the 64-bit last place of every value near a: back to a.
    if (shift > 70)
        return a;
    // |a| = ma * 2^(ea-53) and |b| = mb * 2^(eb-53), ma and mb whole; the exact sum's magnitude
    // is m * 2^(ea-123).
    const Wide big = Wide{0, static_cast<std::uint64_t>(std::ldexp(fa, 53))} << 70;
    const Wide small = Wide{0, static_cast<std::uint64_t>(std::ldexp(fb, 53))} << (70 - shift);
    const bool sameSign = (a > 0) == (b > 0);
    if (!sameSign && big == small)
        return 0.0;
    const Wide m = sameSign ? big + small : big - small;
    // At most 53 significant bits: the conversion is exact, and so is the scaling, since an
    // exact sum below the normal range is a multiple of the smallest subnormal.
    const double magnitude = std::ldexp(ToDouble(RoundToBits(RoundToBits(m, 64), 53)), ea - 123);
    return a > 0 ? magnitude : -magnitude;
}

// A running sum with the floating-point unit's failures: finite operands whose sum leaves the
// double range overflow, infinities of opposite sign are an invalid operation, an infinite
// operand otherwise carries through.
double Add(double a, double b)
{
    if (std::isinf(a) || std::isinf(b)) {
        if (std::isinf(a) && std::isinf(b) && (a > 0) != (b > 0))
            throw EInvalidFloatOperation();
        return a + b;
    }
    const double sum = TwiceRoundedSum(a, b);
    if (std::isinf(sum))
        throw EOverflow();
    return sum;
}

double Nearer(double first, double second)
{
    return std::fabs(first) < std::fabs(second) ? first : second;
}

struct ModelRun
{
    double sum;
    int start, finish;
};

// The best sum of one side scan and the position it reached; no position when no sum came within
// FarSum of zero, and then the level has no crossing candidate.
struct SideBest
{
    double best = FarSum;
    int position = -1;

    void Take(double sum, int reached)
    {
        best = Nearer(best, sum);
        if (best == sum)
            position = reached;
    }
};

ModelRun Model(const std::vector<double>& x, int low, int high, int start, int finish)
{
    if (low > high)
        return {FarSum, start, finish};
    if (low == high)
        return {x[low], low, low};
    const int mid = (low + high) / 2;
    SideBest left, right;
    double sum = 0;
    for (int i = mid; i >= low; --i)
        left.Take(sum = Add(sum, x[i]), i);
    sum = 0;
    for (int j = mid + 1; j <= high; ++j)
        right.Take(sum = Add(sum, x[j]), j);
    const bool crosses = left.position >= 0 && right.position >= 0;
    const double crossing = crosses ? Add(left.best, right.best) : 0;
    const ModelRun l = Model(x, low, mid, 0, 0);
    const ModelRun r = Model(x, mid + 1, high, 0, 0);
    const double halves = Nearer(l.sum, r.sum);
    ModelRun result = {crosses ? Nearer(crossing, halves) : halves, start, finish};
    if (crosses && result.sum == crossing) {
        result.start = left.position;
        result.finish = right.position;
    }
    if (result.sum == l.sum) {
        result.start = l.start;
        result.finish = l.finish;
    }
    if (result.sum == r.sum) {
        result.start = r.start;
        result.finish = r.finish;
    }
    return result;
}

// A result's bits and positions, or the failure it ended with.
std::string Outcome(const std::function<ModelRun()>& search)
{
    try {
        const ModelRun run = search();
        return std::to_string(std::bit_cast<std::uint64_t>(run.sum)) + " " +
               std::to_string(run.start) + ".." + std::to_string(run.finish);
    } catch (const EOverflow&) {
        return "overflow";
    } catch (const EInvalidFloatOperation&) {
        return "invalid";
    }
}

std::string ModelOutcome(const std::vector<double>& x)
{
    return Outcome([&] { return Model(x, 0, int(x.size()) - 1, 0, 0); });
}

std::string SearchOutcome(const std::vector<double>& x, TNumberArray& numbers)
{
    std::copy(x.begin(), x.end(), numbers.begin());
    return Outcome([&] {
        int start = 0, finish = 0;
        const double sum = FindClosestRun(numbers, 0, int(x.size()) - 1, start, finish, [] {});
        return ModelRun{sum, start, finish};
    });
}

// The model reproduces the worked examples of the scheme, misses and ties included.
TEST(RunSearchModelTest, TheModelGivesTheWorkedExamples)
{
    struct Example
    {
        std::vector<double> list;
        ModelRun run;
    };
    const Example examples[] = {
        {{}, {FarSum, 0, 0}},          {{7}, {7, 0, 0}},
        {{3, -3}, {0, 0, 1}},          {{-4, 2}, {2, 1, 1}},
        {{4, 10, -4}, {-4, 2, 2}},     {{1, 2, -2, 1}, {1, 3, 3}},
        {{6, -4, 1, 3}, {1, 2, 2}},    {{-2, 1, 1}, {0, 0, 2}},
        {{-3, -3, -2, 4}, {-1, 1, 3}}, {{0.1, 0.2, -0.3}, {0.2 + -0.3, 1, 2}},
    };
    for (const Example& e : examples) {
        const ModelRun run = Model(e.list, 0, int(e.list.size()) - 1, 0, 0);
        EXPECT_EQ(run.sum, e.run.sum) << e.list.size();
        EXPECT_EQ(run.start, e.run.start) << e.list.size();
        EXPECT_EQ(run.finish, e.run.finish) << e.list.size();
    }
    EXPECT_EQ(ModelOutcome({1e308, 1e308, 1e308}), "overflow");
    EXPECT_EQ(ModelOutcome({Infinity, -Infinity, 1, 1}), "invalid");
}

// The model's addition against the x87 extended format, where the processor has it.
TEST(RunSearchModelTest, TheModelAddsAsTheExtendedFormatDoes)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "no 64-bit-significand long double here";
    } else {
        std::mt19937_64 random(17);
        std::uniform_int_distribution<int> exponentGap(0, 80);
        int exponent;
        for (int i = 0; i < 1000000; ++i) {
            const double a = std::bit_cast<double>(random());
            double b = std::bit_cast<double>(random());
            if (!std::isfinite(a) || !std::isfinite(b) || a == 0)
                continue;
            // Half the time b within a few dozen binades of a, where rounding twice can matter.
            if (i % 2 == 0)
                b = std::ldexp(std::frexp(b, &exponent), std::ilogb(a) - exponentGap(random));
            const double x87 = static_cast<double>(static_cast<long double>(a) + b);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(TwiceRoundedSum(a, b)),
                      std::bit_cast<std::uint64_t>(x87))
                << std::hexfloat << a << " + " << b;
        }
    }
}

// A value of one of the kinds that lists hold: Fill's whole numbers, small numbers that tie,
// decimal fractions, values of all 53 bits and of any
// scale, values near ±1e300 (beyond FarSum) or near the top of the
// double range, and infinities.
double RandomValue(std::mt19937_64& random, int firstKind, int lastKind)
{
    std::uniform_int_distribution<int> kind(firstKind, lastKind);
    const bool negative = random() % 2 == 0;
    double value;
    switch (kind(random)) {
    case 0:
        return std::uniform_int_distribution<int>(-1000, 999)(random);
    case 1:
        return std::uniform_int_distribution<int>(-3, 3)(random);
    case 2:
        value = double(std::uniform_int_distribution<int>(0, 99999)(random)) /
                std::pow(10.0, std::uniform_int_distribution<int>(1, 4)(random));
        break;
    case 3:
        // All 53 bits in use over a range of scales, so that sums round twice.
        value = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random),
                           std::uniform_int_distribution<int>(-30, 10)(random));
        break;
    case 4:
        value = 1e300 * std::uniform_real_distribution<double>(0.5, 2)(random);
        break;
    case 5:
        value = 1e300 * std::uniform_int_distribution<int>(1, 3)(random);
        break;
    case 6:
        value =
            std::numeric_limits<double>::max() / std::uniform_int_distribution<int>(1, 4)(random);
        break;
    default:
        value = Infinity;
        break;
    }
    return negative ? -value : value;
}

// Lists of up to 300 values, each of a mixture of kinds: the finite ones search to their end, the
// others also cover the sums beyond FarSum, the overflows and the infinities.
TEST(RunSearchModelTest, TheSearchAgreesWithTheModelOnRandomLists)
{
    struct Mixture
    {
        int firstKind, lastKind;
    };
    const Mixture mixtures[] = {{0, 1}, {2, 3}, {3, 3}, {0, 4}, {0, 6}, {0, 7}, {4, 7}};
    auto numbers = std::make_unique<TNumberArray>();
    std::mt19937_64 random(2024);
    int failures = 0, lists = 0;
    for (; lists < 40000; ++lists) {
        const Mixture mixture = mixtures[lists % std::size(mixtures)];
        const int length =
            std::uniform_int_distribution<int>(0, lists % 10 == 0 ? 300 : 24)(random);
        std::vector<double> x(length);
        for (double& v : x)
            v = RandomValue(random, mixture.firstKind, mixture.lastKind);
        const std::string expected = ModelOutcome(x);
        failures += expected == "overflow" || expected == "invalid";
        ASSERT_EQ(SearchOutcome(x, *numbers), expected) << "list " << lists;
    }
    // The failing lists are a part of the cases, not all of them.
    EXPECT_GT(failures, lists / 20);
    EXPECT_LT(failures, lists / 2);
}

} // namespace
