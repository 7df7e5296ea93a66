// LoadNumbers against a baseline that reads the whole file at once and converts each token with
// std::from_chars, on two files of MaxNumbers values: Fill-like integers and 17-digit fractions
// with exponents. Prints the ratio of the medians after the runs, the share that the reads of
// 128 bytes alone take, and the cost of a progress step attached.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/number_file.h"

namespace {

TNumberArray destination;

std::filesystem::path folder;

std::string WriteFile(const char* name, bool fractions)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> whole(-1000, 999);
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::string text;
    char number[64];
    for (int i = 0; i < MaxNumbers; ++i) {
        if (fractions)
            std::snprintf(number, sizeof number, " %.16fe%d", mantissa(random) * (i % 2 ? -1 : 1),
                          exponent(random));
        else
            std::snprintf(number, sizeof number, " %d", whole(random));
        text += number;
    }
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text << "\r\n";
    return path;
}

const std::string& Path(int kind)
{
    static const std::string paths[] = {WriteFile("integers.txt", false),
                                        WriteFile("fractions.txt", true)};
    return paths[kind];
}

// The whole file in one read, then one std::from_chars per token.
int LoadWholeWithFromChars(const std::string& fileName, TNumberArray& numbers)
{
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    fstat(fd, &info);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = read(fd, bytes.data(), bytes.size());
    close(fd);
    const char* next = bytes.data();
    const char* end = next + (got > 0 ? got : 0);
    int count = 0;
    while (count < MaxNumbers) {
        while (next != end && static_cast<unsigned char>(*next) <= ' ')
            ++next;
        if (next == end)
            break;
        const char* tokenEnd = next;
        while (tokenEnd != end && static_cast<unsigned char>(*tokenEnd) > ' ')
            ++tokenEnd;
        std::from_chars(next, tokenEnd, numbers[count++]);
        next = tokenEnd;
    }
    return count;
}

// Only the reads of at most 128 bytes that LoadNumbers makes: the floor of its time.
std::size_t ReadInChunks(const std::string& fileName)
{
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char chunk[128];
    std::size_t total = 0;
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        total += static_cast<std::size_t>(got);
    close(fd);
    return total;
}

// Times one way of loading the file that the benchmark's argument names.
template <class Load> void TimeLoads(benchmark::State& state, Load load)
{
    const std::string& path = Path(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(load(path));
    state.SetItemsProcessed(state.iterations() * MaxNumbers);
}

void BM_LoadNumbers(benchmark::State& state)
{
    TimeLoads(state, [](const std::string& path) { return LoadNumbers(path, destination); });
}

// The same with a progress step attached, as the window attaches one; goal: at most 1.05 times
// the load without it.
void BM_LoadNumbersWithProgress(benchmark::State& state)
{
    int reports = 0;
    const LoadProgressStep progress = [&reports](const LoadProgress&) { return ++reports > 0; };
    TimeLoads(state,
              [&](const std::string& path) { return LoadNumbers(path, destination, progress); });
    benchmark::DoNotOptimize(reports);
}

void BM_WholeFileFromChars(benchmark::State& state)
{
    TimeLoads(state,
              [](const std::string& path) { return LoadWholeWithFromChars(path, destination); });
}

void BM_ReadsOnly(benchmark::State& state)
{
    const std::string& path = Path(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadInChunks(path));
}

BENCHMARK(BM_LoadNumbers)->ArgName("fractions")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNumbersWithProgress)
    ->ArgName("fractions")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFileFromChars)
    ->ArgName("fractions")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadsOnly)->ArgName("fractions")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps the median real time of every benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench_numbers_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    folder = pattern;

    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* kind : {"fractions:0", "fractions:1"}) {
        const double load = reporter.medians[std::string("BM_LoadNumbers/") + kind];
        const double baseline = reporter.medians[std::string("BM_WholeFileFromChars/") + kind];
        const double reads = reporter.medians[std::string("BM_ReadsOnly/") + kind];
        const double withProgress =
            reporter.medians[std::string("BM_LoadNumbersWithProgress/") + kind];
        if (baseline > 0)
            std::printf("%s: LoadNumbers %.3f ms, whole file + from_chars %.3f ms, ratio %.2f "
                        "(goal <= 1.5); its 128-byte reads alone %.3f ms, ratio %.2f\n",
                        kind, load, baseline, load / baseline, reads, reads / baseline);
        if (load > 0)
            std::printf("%s: LoadNumbers with a progress step %.3f ms, ratio to without %.3f "
                        "(goal <= 1.05)\n",
                        kind, withProgress, withProgress / load);
    }
    std::filesystem::remove_all(folder);
}
