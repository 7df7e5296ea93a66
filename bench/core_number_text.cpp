// NumberText per value against std::to_chars on the same 100000 values. Each iteration times
// NumberText, to_chars shortest and to_chars with 18 significant digits back to back, so the
// ratios come from one run on the same (noisy) machine; the counters are medians over iterations.
#include "core/number_text.h"
#include "core/random_draw.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <vector>

#include "timing.h"

namespace {

constexpr int ValueCount = 100000;

// What Fill makes: whole numbers from -1000 to 999.
std::vector<double> FillValues()
{
    RandomGenerator generator(1);
    std::vector<double> values(ValueCount);
    for (double& v : values)
        v = FillValueFromFraction(generator.NextFraction());
    return values;
}

// Full 52-bit fractions with decimal exponents from about -300 to 300, either sign.
std::vector<double> WideValues()
{
    std::mt19937_64 random(2);
    std::uniform_int_distribution<std::uint64_t> field(1023 - 1000, 1023 + 1000);
    std::vector<double> values(ValueCount);
    for (double& v : values) {
        const std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFFu) | field(random) << 52;
        v = std::bit_cast<double>(bits);
    }
    return values;
}

template <typename Convert>
double NanosecondsPerValue(const std::vector<double>& values, Convert convert)
{
    return Milliseconds([&] {
               for (double v : values)
                   convert(v);
           }) *
           1e6 / static_cast<double>(values.size());
}

void CompareWithToChars(benchmark::State& state, const std::vector<double>& values)
{
    std::vector<double> ours, shortest, digits18;
    char buffer[64];
    for (auto _ : state) {
        ours.push_back(NanosecondsPerValue(values, [](double v) {
            std::string text = NumberText(v);
            benchmark::DoNotOptimize(text);
        }));
        shortest.push_back(NanosecondsPerValue(values, [&](double v) {
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
            benchmark::ClobberMemory();
        }));
        digits18.push_back(NanosecondsPerValue(values, [&](double v) {
            benchmark::DoNotOptimize(
                std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 17)
                    .ptr);
            benchmark::ClobberMemory();
        }));
    }
    state.counters["NumberText_ns"] = Median(ours);
    state.counters["to_chars_shortest_ns"] = Median(shortest);
    state.counters["to_chars_18digits_ns"] = Median(digits18);
    state.counters["ratio_to_shortest"] = Median(ours) / Median(shortest);
    state.counters["ratio_to_18digits"] = Median(ours) / Median(digits18);
}

void BM_FillValues(benchmark::State& state)
{
    static const std::vector<double> values = FillValues();
    CompareWithToChars(state, values);
}

void BM_WideValues(benchmark::State& state)
{
    static const std::vector<double> values = WideValues();
    CompareWithToChars(state, values);
}

BENCHMARK(BM_FillValues)->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_WideValues)->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace

BENCHMARK_MAIN();
