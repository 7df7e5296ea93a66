// Arbitrary bytes as one token, fed whole and fed in pieces of a size the first byte chooses: both
// stop at the same byte and end the same way, a finite value of the same bits or the same failure.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/failures.h"
#include "core/number_token.h"

namespace {

// How a token ends: the first byte after it, and its value's bits or a failure's name.
struct Outcome
{
    const unsigned char* stop;
    std::string result;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const unsigned char* bytes, const unsigned char* end, std::size_t piece)
{
    NumberToken token;
    const unsigned char* next = bytes;
    try {
        for (;;) {
            const unsigned char* pieceEnd = next + std::min<std::size_t>(piece, end - next);
            next = token.Feed(next, pieceEnd);
            if (next != pieceEnd || pieceEnd == end)
                break;
        }
        const double value = token.Value();
        if (!std::isfinite(value))
            std::abort();
        return {next, std::to_string(std::bit_cast<std::uint64_t>(value))};
    } catch (const EInOutError& e) {
        if (e.Code() != EInOutError::InvalidNumericInput)
            std::abort();
        return {nullptr, "invalid"};
    } catch (const EOverflow&) {
        return {next, "overflow"};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 16;
    const unsigned char* bytes = data + 1;
    const unsigned char* end = data + size;
    const Outcome whole = Read(bytes, end, size);
    if (!(Read(bytes, end, piece) == whole))
        std::abort();
    // Feed stops at the first blank or the end, never elsewhere.
    if (whole.stop && whole.stop != end && *whole.stop > ' ')
        std::abort();
    return 0;
}
