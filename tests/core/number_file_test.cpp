/*
 * Runs LoadNumbers on real files, pipes and devices and checks the count it returns, the values it
 * stores and the failures it throws. Each test gets its own temporary folder from the fixture and
 * loads into one shared array filled with the marker Untouched, so a check can tell which
 * positions were written. The later tests use child processes, threads and progress steps to check
 * how a load behaves beside writers, while it waits and when it is cancelled. Counts of open
 * descriptors before and after show that the file was closed.
 */
#include "core/number_file.h"

#include <atomic>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/failures.h"

using namespace std::string_literals;

namespace {

// Values means a normal return, InvalidNumber an EInOutError with code 106, and Overflow an
// EOverflow.
enum class Outcome { Values, InvalidNumber, Overflow };

// A quiet NaN with a payload no load produces: marks positions that must stay unwritten.
const double Untouched = std::bit_cast<double>(std::uint64_t{0x7FF8DEADBEEF0001});

std::string Hex(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// A comparison by value would take -0.0 for 0.0 and would never find Untouched, a NaN, equal to
// itself.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string Repeat(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// The listing holds a descriptor of its own while it runs and counts it too, so only the
// difference between two calls has a meaning.
int OpenDescriptors()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

class NumberFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "number_file_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the folder's real name is in the pattern
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        destination_.fill(Untouched);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& bytes, const std::string& name = "numbers.txt")
    {
        const std::string path = (folder_ / name).string();
        // The temporary stream is closed at the end of this statement. The bytes are then in the
        // file, and no writer is left to make the load fail with code 32. An existing file of that
        // name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Expects positions 0 .. values.size()-1 to hold values bit for bit.
    void ExpectPrefix(const std::vector<double>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(SameBits(destination_[i], values[i]))
                << "position " << i << ": " << Hex(destination_[i]) << ", expected "
                << Hex(values[i]);
    }

    std::filesystem::path folder_;
    // Static, so values stay from one test to the next unless SetUp or the test itself fills the
    // array again.
    static inline TNumberArray destination_;
};

struct FileCase
{
    const char* name;
    std::string bytes;
    Outcome outcome;
    // All values on success; on failure the values before the failing one.
    std::vector<double> values;
};

TEST_F(NumberFileTest, FileContentsGiveTheirValuesOrFail)
{
    // Bytes 0 .. 32 except the end marker 26.
    const std::string allBlanks =
        "\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0B\x0C\r\x0E\x0F"
        "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1B\x1C\x1D\x1E\x1F \x00"s;
    // Strings with a zero byte need the s suffix, or they would end at it. Literals are split
    // after escapes such as \x1A because a following digit would be read as part of the escape. A
    // mantissa without digits counts as 0 and keeps its sign, so "-." gives -0.0. An exponent is
    // applied to the digits as a whole: a 1 with 5000 zeros and e-5000 is 1, although the digits
    // alone overflow.
    const FileCase cases[] = {
        {"empty file", "", Outcome::Values, {}},
        {"three numbers", "3 -1.5 2e3", Outcome::Values, {3, -1.5, 2000}},
        {"line break after the last number", "3 -1.5 2e3\r\n", Outcome::Values, {3, -1.5, 2000}},
        {"line breaks only", "\r\n\r\n", Outcome::Values, {}},
        {"spaces only", "   ", Outcome::Values, {}},
        {"tabs and line feeds", "10\t20\n\n30", Outcome::Values, {10, 20, 30}},
        {"every blank byte", "1" + allBlanks + "2" + allBlanks, Outcome::Values, {1, 2}},
        {"end marker stops reading",
         "1 2\x1A"
         "3 4",
         Outcome::Values,
         {1, 2}},
        {"end marker right after a number", "12\x1A", Outcome::Values, {12}},
        {"blank before the end marker", "1 2 \x1A", Outcome::Values, {1, 2}},
        {"end marker first",
         "\x1A"
         "1 2",
         Outcome::Values,
         {}},
        {"zero byte separates",
         "1\x00"
         "2"s,
         Outcome::Values,
         {1, 2}},
        {"optional parts", ".5 5. +7 1E-2 -2.5e+1", Outcome::Values, {0.5, 5, 7, 0.01, -25}},
        {"no digits", ". -. e5 .E-2 -e5", Outcome::Values, {0.0, -0.0, 0.0, 0.0, -0.0}},
        {"comma", "1,5", Outcome::InvalidNumber, {}},
        {"invalid token after two", "1 2 x 4", Outcome::InvalidNumber, {1, 2}},
        {"sign alone", "+", Outcome::InvalidNumber, {}},
        {"minus alone", "-", Outcome::InvalidNumber, {}},
        {"exponent without digits", "1e", Outcome::InvalidNumber, {}},
        {"exponent sign without digits", "1e+", Outcome::InvalidNumber, {}},
        {"second point", "1.2.3", Outcome::InvalidNumber, {}},
        {"hexadecimal", "0x10", Outcome::InvalidNumber, {}},
        {"currency", "$10", Outcome::InvalidNumber, {}},
        {"point in the exponent", "1e5.0", Outcome::InvalidNumber, {}},
        {"two signs", "-+1", Outcome::InvalidNumber, {}},
        {"second exponent", "1e2e3", Outcome::InvalidNumber, {}},
        {"infinity word", "INF", Outcome::InvalidNumber, {}},
        {"byte 127 is a token byte", "1\x7F", Outcome::InvalidNumber, {}},
        {"no-break space is a token byte",
         "1\xA0"
         "2",
         Outcome::InvalidNumber,
         {}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1 2",
         Outcome::InvalidNumber,
         {}},
        {"70 ones are one token", Repeat("1", 70), Outcome::Values, {0x1.49b50befe066fp+229}},
        {"token longer than a read",
         "1." + Repeat("0", 300) + " " + Repeat("0", 300) + "42",
         Outcome::Values,
         {1, 42}},
        {"rounding while accumulating",
         "123456789012345678901234567890",
         Outcome::Values,
         {0x1.8ee90ff6c373ep+96}},
        {"17-digit fraction", "1.2345678901234567e-123", Outcome::Values, {0x1.a1da47cb534dfp-409}},
        {"one ulp above the nearest", "9952241897e255", Outcome::Values, {0x1.3C0E75BB185D2p+880}},
        {"near the largest power of ten", "1e308", Outcome::Values, {1e308}},
        {"largest double", "1.7976931348623158e308", Outcome::Values, {DBL_MAX}},
        {"smallest normal and denormal",
         "2.2250738585072014e-308 4.9406564584124654e-324",
         Outcome::Values,
         {DBL_MIN, 0x1p-1074}},
        {"denormal", "1e-320", Outcome::Values, {1e-320}},
        {"below the denormals", "1e-400", Outcome::Values, {0.0}},
        {"beyond the double range", "1e309", Outcome::Overflow, {}},
        {"negative beyond the double range", "-2e400", Outcome::Overflow, {}},
        {"rounds beyond the largest double", "1.7976931348623159e308", Outcome::Overflow, {}},
        {"scaling leaves the extended range", "1e5119", Outcome::Overflow, {}},
        {"exponent limit", "1e5120", Outcome::Overflow, {}},
        {"negative beyond the exponent limit", "-1e9999", Outcome::Overflow, {}},
        {"digits leave the extended range", "1" + Repeat("0", 5000), Outcome::Overflow, {}},
        {"digits beyond the extended range scaled back",
         "1" + Repeat("0", 5000) + "e-5000 -" + Repeat("9", 6000) + "e-5990",
         Outcome::Values,
         {1, -1e10}},
        {"fraction digits beyond the extended range",
         "1." + Repeat("0", 5000) + " 0." + Repeat("3", 5000) + " " + Repeat("0", 5000) + "." +
             Repeat("7", 9000),
         Outcome::Values,
         {1, 0x1.5555555555555p-2, 0x1.8e38e38e38e39p-1}},
        {"zero with a large exponent",
         "0e5120 -0e9999 0.000e99999999999",
         Outcome::Values,
         {0.0, -0.0, 0.0}},
        {"below the exponent limit", "5e-5120 -5e-5120", Outcome::Values, {0.0, -0.0}},
        {"exponent beyond 32 bits", "1e2147483648", Outcome::Overflow, {}},
        {"largest 32-bit exponent", "1e2147483647", Outcome::Overflow, {}},
        {"negative exponents beyond 32 bits",
         "1e-2147483649 -7e-99999999999999999999 1.5e-2147483648",
         Outcome::Values,
         {0.0, -0.0, 0.0}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the array, and values left by the case before could pass for freshly
        // loaded ones.
        destination_.fill(Untouched);
        const std::string path = Write(c.bytes);
        std::size_t firstUntouched = c.values.size();
        switch (c.outcome) {
        case Outcome::Values:
            EXPECT_EQ(LoadNumbers(path, destination_), static_cast<int>(c.values.size()));
            break;
        case Outcome::InvalidNumber:
            try {
                LoadNumbers(path, destination_);
                ADD_FAILURE() << "no failure";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.Code(), 106);
                EXPECT_STREQ(e.what(), "Invalid numeric input");
            }
            // Nothing is claimed about the position of the failing number itself. For "1 2 x 4"
            // positions 0 and 1 must hold 1 and 2, position 2 is left out, and position 3 must be
            // untouched, which shows that the 4 was not stored.
            ++firstUntouched;
            break;
        case Outcome::Overflow:
            EXPECT_THROW(LoadNumbers(path, destination_), EOverflow);
            ++firstUntouched;
            break;
        }
        ExpectPrefix(c.values);
        EXPECT_TRUE(SameBits(destination_[firstUntouched], Untouched));
    }
}

TEST_F(NumberFileTest, StopsAfterMaxNumbersAndCountsNoTrailingLineBreak)
{
    std::string numbers;
    for (int i = 0; i < MaxNumbers; ++i) {
        numbers += ' ';
        // The values run from -1000 to 999 and start over, so a number stored at a shifted
        // position shows up.
        numbers += std::to_string(i % 2000 - 1000);
    }

    // The x would be an invalid number, so this passes only if the load ends once the array is
    // full and does not judge what follows.
    EXPECT_EQ(LoadNumbers(Write(numbers + " x"), destination_), MaxNumbers);
    EXPECT_EQ(destination_[0], -1000);
    EXPECT_EQ(destination_[MaxNumbers - 1], (MaxNumbers - 1) % 2000 - 1000);

    destination_.fill(Untouched);
    // Cutting at the last space removes the last number with its separator; the line break added
    // next must not be counted as a number in its place.
    const std::string fewer = numbers.substr(0, numbers.rfind(' '));
    EXPECT_EQ(LoadNumbers(Write(fewer + "\r\n"), destination_), MaxNumbers - 1);
    EXPECT_TRUE(SameBits(destination_[MaxNumbers - 1], Untouched));
}

struct PathCase
{
    const char* name;
    std::string path;
    int code;
    const char* message;
};

TEST_F(NumberFileTest, FailsWithTheFileCode)
{
    const std::string file = Write("1 2");
    const std::string folder = folder_.string();
    // Two rows share code 5, so only the message tells a refused access from a failed read.
    const PathCase cases[] = {
        {"missing file", folder + "/missing.txt", 2, "File not found"},
        {"missing folder", folder + "/missing/numbers.txt", 3, "Invalid filename"},
        {"file used as a folder", file + "/numbers.txt", 3, "Invalid filename"},
        {"a folder", folder, 5, "File access denied"},
        // Reading at address 0 of the process's memory fails with EIO, which is 5 on Linux too.
        {"a failing read", "/proc/self/mem", 5, "I/O error 5"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadNumbers(c.path, destination_);
            ADD_FAILURE() << "no failure";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(SameBits(destination_[0], Untouched));
    }
}

bool ReadLeasesWork(const std::string& path)
{
    const int probe = open(path.c_str(), O_RDONLY);
    // Linux grants a read lease only when nobody has the file open for writing, and some file
    // systems grant none at all. Tests that rely on finding a writer this way are skipped there.
    const bool leases = probe >= 0 && fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
    // Closing the descriptor gives up the lease, so the probe does not affect the loads that
    // follow.
    close(probe);
    return leases;
}

// Another process holds the file open for writing until the test closes its pipe.
TEST_F(NumberFileTest, FailsWithCode32WhileAnotherProcessWrites)
{
    const std::string path = Write("1 2");
    if (!ReadLeasesWork(path))
        GTEST_SKIP() << "this file system refuses read leases";

    // The child reports through ready that it has opened the file, and waits on release until the
    // parent closes its end.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(ready[0]);
        // The child must drop its own copy of this write end, or its read below would never see
        // the end of the pipe.
        close(release[1]);
        const int fd = open(path.c_str(), O_WRONLY);
        char byte = fd >= 0 ? 'y' : 'n';
        // Nothing is ever sent through release, so the read blocks until the parent closes the
        // pipe and then returns 0. The file stays open for writing all that time.
        if (write(ready[1], &byte, 1) == 1)
            while (read(release[0], &byte, 1) > 0) {
            }
        // _exit ends the child without the cleanup that belongs to the parent's copy of the test
        // program.
        _exit(0);
    }
    // With this copy still open, the read below would wait forever if the child ended without
    // reporting.
    close(ready[1]);
    close(release[0]);
    char opened = 0;
    // Waits for the child's report, so the load cannot start before the file is open for writing.
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');

    // Counted after the unused pipe ends are closed, so that the load is the only thing that could
    // change the number.
    const int descriptors = OpenDescriptors();
    try {
        LoadNumbers(path, destination_);
        ADD_FAILURE() << "no failure";
    } catch (const EInOutError& e) {
        // Checked inside the handler: the file must already be closed when the failure arrives.
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(e.Code(), 32);
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    close(release[1]);
    close(ready[0]);
    // Once the child has ended its descriptor is closed too, so the same file must now load
    // normally.
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(LoadNumbers(path, destination_), 2);
}

// Opening for writing while the reader checks for writers makes the system signal the reader.
TEST_F(NumberFileTest, WritersOpeningTheFileDuringLoadsDoNotEndTheProgram)
{
    const std::string path = Write("1 2 3");
    if (!ReadLeasesWork(path))
        GTEST_SKIP() << "this file system refuses read leases";
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Opening without truncation leaves the contents alone, so a load that gets through must
        // still find three numbers.
        while (!done)
            close(open(path.c_str(), O_WRONLY));
    });
    const int loads = 2000;
    int loaded = 0, refused = 0;
    // Either result may come up in a round, depending on timing. A wrong count or another code
    // adds to neither sum, and the total then falls short. A signal with its default action would
    // end the whole test program.
    for (int i = 0; i < loads; ++i) {
        try {
            loaded += LoadNumbers(path, destination_) == 3;
        } catch (const EInOutError& e) {
            refused += e.Code() == 32;
        }
    }
    // The writer loops until it sees this flag, so it must be set before the join.
    done = true;
    writer.join();
    EXPECT_EQ(loaded + refused, loads);
}

TEST_F(NumberFileTest, APipeWithoutWriterReadsAsEmptyWithoutWaiting)
{
    const std::string path = (folder_ / "pipe").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // An ordinary blocking open of a pipe for reading waits for a writer, and here none ever
    // comes: a load that did so would hang the test.
    EXPECT_EQ(LoadNumbers(path, destination_), 0);
}

// The writer is already there at the open and sends its numbers in two parts, with a pause.
TEST_F(NumberFileTest, APipeIsReadUntilItsWriterCloses)
{
    const std::string path = (folder_ / "pipe").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int writeEnd = open(path.c_str(), O_RDWR); // a FIFO opened so does not wait
    ASSERT_GE(writeEnd, 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // During the pause the pipe is empty but still has a writer, which the load must not take
        // for the end of the data. The 3 has no blank after it and is completed by the end of the
        // pipe.
        const bool sent =
            write(writeEnd, "1 2 ", 4) == 4 && usleep(100000) == 0 && write(writeEnd, "3", 1) == 1;
        _exit(sent ? 0 : 1);
    }
    // The parent's copy would count as a writer too, and the load below would never reach the end
    // of the pipe.
    close(writeEnd);

    EXPECT_EQ(LoadNumbers(path, destination_), 3);
    EXPECT_EQ(destination_[2], 3);
    int status = 0;
    waitpid(writer, &status, 0);
    // The exit status tells whether the child sent both parts in full.
    EXPECT_EQ(status, 0);
}

// Every report on the way: the bytes read grow by at most 64 KiB (plus the last read) between
// two reports, and the values counted never go back.
TEST_F(NumberFileTest, ReportsProgressAtLeastEvery64KiBWithoutChangingTheValues)
{
    std::string numbers;
    for (int i = 0; i < MaxNumbers; ++i) {
        numbers += ' ';
        numbers += std::to_string(i % 2000 - 1000);
        numbers += ".25";
    }
    const std::string path = Write(numbers);
    std::vector<LoadProgress> reports;
    // Returning true lets the load go on, so this step only records.
    const LoadProgressStep record = [&](const LoadProgress& progress) {
        reports.push_back(progress);
        return true;
    };
    ASSERT_EQ(LoadNumbers(path, destination_, record), MaxNumbers);
    // A copy is needed because the second load, without a progress step, writes to the same array.
    const TNumberArray withProgress = destination_;
    destination_.fill(Untouched);
    ASSERT_EQ(LoadNumbers(path, destination_), MaxNumbers);
    EXPECT_EQ(std::memcmp(withProgress.data(), destination_.data(), sizeof destination_), 0);

    ASSERT_GE(reports.size(), numbers.size() / (64 * 1024));
    // Starting from zero puts the first report under the same limit as the later ones.
    LoadProgress last{0, 0};
    for (const LoadProgress& report : reports) {
        // The extra 128 bytes allow for the last read, which may carry the count past the 64 KiB
        // mark.
        EXPECT_LE(report.bytesRead - last.bytesRead, 64u * 1024 + 128);
        EXPECT_GE(report.numbersRead, last.numbersRead);
        EXPECT_LE(report.numbersRead, MaxNumbers);
        last = report;
    }
    // The bytes after the last report need no report of their own, but may not exceed one
    // interval.
    EXPECT_LE(numbers.size() - last.bytesRead, 64u * 1024);
}

// An endless device: the load goes on until its progress step stops it, and then fails quietly.
TEST_F(NumberFileTest, AnEndlessDeviceLoadsUntilTheProgressStepStopsIt)
{
    const int descriptors = OpenDescriptors();
    std::uint64_t lastBytes = 0;
    const LoadProgressStep stopAfter8MiB = [&](const LoadProgress& progress) {
        EXPECT_EQ(progress.numbersRead, 0) << "zero bytes are blanks";
        lastBytes = progress.bytesRead;
        // Returning false asks for the end of the load: the first report at or above 8388608 bytes
        // stops it.
        return progress.bytesRead < 8 * 1024 * 1024;
    };
    EXPECT_THROW(LoadNumbers("/dev/zero", destination_, stopAfter8MiB), LoadCancelled);
    EXPECT_GE(lastBytes, 8u * 1024 * 1024);
    // Zero bytes only separate numbers, so not even the first position may have been written.
    EXPECT_TRUE(SameBits(destination_[0], Untouched));
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// A writer that sends two numbers and then stays silent with the pipe open: the reader keeps
// reporting while it waits, so the wait can be cancelled.
TEST_F(NumberFileTest, AWaitForASilentWriterReportsProgressAndCanBeCancelled)
{
    const std::string path = (folder_ / "pipe").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The test keeps this end open during the load, so the pipe never reports its end and the
    // reader has to wait for more.
    const int writeEnd = open(path.c_str(), O_RDWR); // a FIFO opened so does not wait
    ASSERT_GE(writeEnd, 0);
    ASSERT_EQ(write(writeEnd, "1 2 ", 4), 4);
    std::vector<LoadProgress> reports;
    const LoadProgressStep stopAtTheFifthWait = [&](const LoadProgress& progress) {
        reports.push_back(progress);
        // The size is taken after the push: reports one to four return true, and the fifth finds 5
        // < 5 false and cancels.
        return reports.size() < 5;
    };
    EXPECT_THROW(LoadNumbers(path, destination_, stopAtTheFifthWait), LoadCancelled);
    close(writeEnd);
    // Exactly five also shows that no further report follows the one that cancelled.
    ASSERT_EQ(reports.size(), 5u);
    for (const LoadProgress& report : reports) {
        // No report may come before the four bytes are taken in. The blank after the 2 completes
        // it, so both numbers are counted while the pipe is still open.
        EXPECT_EQ(report.bytesRead, 4u);
        EXPECT_EQ(report.numbersRead, 2);
    }
    // Values stored before the cancellation stay in the array.
    ExpectPrefix({1, 2});
}

TEST_F(NumberFileTest, ClosesTheFileOnEveryPath)
{
    // One path for each way out: success, an invalid number, an overflow and a folder, which
    // cannot be read as a file.
    const std::string files[] = {Write("1 2", "good.txt"), Write("1 x", "invalid.txt"),
                                 Write("1 1e999", "overflow.txt"), folder_.string()};
    const int before = OpenDescriptors();
    for (const std::string& path : files) {
        try {
            // The result does not matter here; a descriptor left open on any of the four paths
            // would raise the count checked after the loop.
            LoadNumbers(path, destination_);
        } catch (const Failure&) {
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
