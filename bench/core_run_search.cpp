// The run search over 100000 Fill-like values, and over 17-digit fractions, with a pump that does
// nothing: the pure computation.
// Baseline in the same run: the same number of additions as one serial chain of extended-precision
// sums stored as doubles, the latency floor of the side scans. BM_SearchAgainstSumChain times the
// two back to back and gives their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "core/extended.h"
#include "core/random_draw.h"
#include "core/run_search.h"
#include "timing.h"

namespace {

constexpr int Count = MaxNumbers;

// Whole numbers from -1000 to 999 drawn as Fill draws them, from a fixed seed.
std::unique_ptr<TNumberArray> FillLikeNumbers()
{
    auto numbers = std::make_unique<TNumberArray>();
    RandomGenerator generator(20240601);
    for (double& value : *numbers)
        value = FillValueFromFraction(generator.NextFraction());
    return numbers;
}

// Fractions of 17 significant digits between -1000 and 1000, from a fixed seed: sums that round.
std::unique_ptr<TNumberArray> FractionNumbers()
{
    auto numbers = std::make_unique<TNumberArray>();
    std::mt19937_64 random(20240602);
    for (double& value : *numbers)
        value = static_cast<double>(static_cast<std::int64_t>(random() % 200000000000000000) -
                                    100000000000000000) /
                1e14;
    return numbers;
}

// The additions one search makes: every value of a range in its side scans, plus the crossing sum.
std::int64_t AdditionsOfSearch(int low, int high)
{
    if (low >= high)
        return 0;
    const int mid = (low + high) / 2;
    return (high - low + 1) + 1 + AdditionsOfSearch(low, mid) + AdditionsOfSearch(mid + 1, high);
}

void SetAdditionCounters(benchmark::State& state, std::int64_t additions)
{
    state.counters["additions"] = static_cast<double>(additions);
    // Seconds per addition, shown with an SI prefix (n for nanoseconds).
    state.counters["per_addition"] = benchmark::Counter(
        static_cast<double>(additions),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Search(const TNumberArray& numbers)
{
    int start = 0, finish = 0;
    const double sum = FindClosestRun(numbers, 0, Count - 1, start, finish, [] {});
    benchmark::DoNotOptimize(start);
    benchmark::DoNotOptimize(finish);
    return sum;
}

// As many additions as the search makes, in one dependent chain.
double SumChain(const TNumberArray& numbers, std::int64_t additions)
{
    double sum = 0.0;
    for (std::int64_t left = additions; left > 0; left -= Count) {
        const int length = static_cast<int>(std::min<std::int64_t>(left, Count));
        for (int i = 0; i < length; ++i) {
            sum = ToDouble(Extended(sum) + Extended(numbers[i]));
        }
    }
    return sum;
}

void BM_FindClosestRun(benchmark::State& state)
{
    const auto numbers = FillLikeNumbers();
    for (auto _ : state)
        benchmark::DoNotOptimize(Search(*numbers));
    SetAdditionCounters(state, AdditionsOfSearch(0, Count - 1));
}

void BM_FindClosestRunFractions(benchmark::State& state)
{
    const auto numbers = FractionNumbers();
    for (auto _ : state)
        benchmark::DoNotOptimize(Search(*numbers));
    SetAdditionCounters(state, AdditionsOfSearch(0, Count - 1));
}

void BM_ExtendedSumChain(benchmark::State& state)
{
    const auto numbers = FillLikeNumbers();
    const std::int64_t additions = AdditionsOfSearch(0, Count - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(SumChain(*numbers, additions));
    SetAdditionCounters(state, additions);
}

void BM_SearchAgainstSumChain(benchmark::State& state)
{
    const auto numbers = FillLikeNumbers();
    const std::int64_t additions = AdditionsOfSearch(0, Count - 1);
    std::vector<double> search, chain;
    for (auto _ : state) {
        search.push_back(Milliseconds([&] { benchmark::DoNotOptimize(Search(*numbers)); }));
        chain.push_back(
            Milliseconds([&] { benchmark::DoNotOptimize(SumChain(*numbers, additions)); }));
    }
    state.counters["search_ms"] = Median(search);
    state.counters["sum_chain_ms"] = Median(chain);
    state.counters["ratio_to_sum_chain"] = Median(Ratios(search, chain));
}

} // namespace

BENCHMARK(BM_FindClosestRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindClosestRunFractions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendedSumChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAgainstSumChain)->Unit(benchmark::kMillisecond)->Iterations(21);

BENCHMARK_MAIN();
