// Arbitrary bytes as a number file: loading either stores finite values or fails with an invalid
// number or an overflow; nothing else may happen.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/failures.h"
#include "core/number_file.h"

namespace {

TNumberArray numbers;
std::string path;

void RemoveFile()
{
    unlink(path.c_str());
}

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / "number_file_fuzz_XXXXXX").string();
        const int fd = mkstemp(path.data());
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit(RemoveFile);
    }
    // Closed again before the load: an open writer would make the load fail with code 32.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteFile(data, size);
    try {
        const int count = LoadNumbers(path, numbers);
        if (count < 0 || count > MaxNumbers)
            std::abort();
        for (int i = 0; i < count; ++i)
            if (!std::isfinite(numbers[i]))
                std::abort();
    } catch (const EInOutError& e) {
        if (e.Code() != 106)
            std::abort();
    } catch (const EOverflow&) {
    }
    return 0;
}
