#include "core/failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace {

// The host's error numbers of a file operation and the code and message each becomes; a missing
// file is told from a missing folder by the folder of its name.
TEST(FailuresTest, HostErrorsBecomeTheFileCodes)
{
    struct HostCase
    {
        int error;
        const char* fileName;
        int code;
        const char* message;
    };
    const HostCase cases[] = {
        {ENOENT, "/missing.txt", 2, "File not found"},
        {ENOENT, "missing.txt", 2, "File not found"},
        {ENOENT, "/proc/self/missing/numbers.txt", 3, "Invalid filename"},
        {ENOENT, "/proc/self/cmdline/numbers.txt", 3, "Invalid filename"},
        {ENOTDIR, "/proc/self/cmdline/numbers.txt", 3, "Invalid filename"},
        {EMFILE, "numbers.txt", 4, "Too many open files"},
        {ENFILE, "numbers.txt", 4, "Too many open files"},
        {EACCES, "numbers.txt", 5, "File access denied"},
        {EPERM, "numbers.txt", 5, "File access denied"},
        {EISDIR, "/tmp", 5, "File access denied"},
        // Linux's EIO is 5 too, yet it is no refusal of access: shown by its number.
        {EIO, "numbers.txt", EIO, "I/O error 5"},
        {EINVAL, "numbers.txt", EINVAL, "I/O error 22"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        SCOPED_TRACE(c.error);
        const EInOutError failure = FileFailure(c.error, c.fileName);
        EXPECT_EQ(failure.Code(), c.code);
        EXPECT_STREQ(failure.what(), c.message);
    }
}

// Every code's message, the two the reader never raises included.
TEST(FailuresTest, EachCodeHasItsMessage)
{
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {123, "I/O error 123"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_STREQ(EInOutError(code).what(), message) << code;
}

} // namespace
