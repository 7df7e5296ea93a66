#pragma once

// Helpers the benchmark programs share: timing a piece of work and summing up repeated runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

inline double Milliseconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The number of runs given as the first argument, at least 1; 5 when none is given.
inline int RunsArgument(int argc, char** argv)
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
}

// A series may have no sample at all, such as the delays of deliveries that found no moment to be
// sent during a Fill on a busy machine: its median, and each figure summing it up, is then NaN.
inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The median of a quantity over runs with its spread, the smallest and the largest.
struct Summary
{
    double median, low, high;
};

inline Summary Summarize(const std::vector<double>& samples)
{
    if (samples.empty()) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        return {none, none, none};
    }
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    return {Median(samples), *low, *high};
}

// Prints "name  median (low-high)", or "name  no samples" for a series without one; a ratio is
// computed run by run, so its spread is honest.
inline void PrintSummary(const char* name, const std::vector<double>& samples, const char* unit)
{
    const Summary s = Summarize(samples);
    if (samples.empty())
        std::printf("%-46s no samples\n", name);
    else
        std::printf("%-46s %9.2f %s  (%.2f-%.2f)\n", name, s.median, unit, s.low, s.high);
}

// The run-by-run ratio of two series measured side by side.
inline std::vector<double> Ratios(const std::vector<double>& over, const std::vector<double>& under)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < over.size() && i < under.size(); ++i)
        ratios.push_back(over[i] / under[i]);
    return ratios;
}
