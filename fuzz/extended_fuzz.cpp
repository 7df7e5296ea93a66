// Operands for the software extended format from the fuzzer's bytes: two 80-bit encodings and two
// doubles. Every operation must give the x87's bits (NaNs only as NaNs), and the search's shorter
// sum the bits of the sum through the extended format. The fuzzer finds its way to the rare
// paths: ties, cancellation, subnormal results, the edges of both ranges.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/extended.h"

namespace {

SoftExtended SoftFrom(const std::uint8_t* bytes)
{
    std::uint64_t significand = 0;
    std::uint16_t signField = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signField, bytes + 8, sizeof signField);
    // Only the encodings that arithmetic produces: the integer bit set exactly when the field is
    // neither zero (zero and subnormals) nor infinite-or-NaN, where it is set as well.
    if ((signField & 0x7FFF) == 0)
        significand &= ~SoftExtended::IntegerBit;
    else
        significand |= SoftExtended::IntegerBit;
    return SoftExtended::FromBits(signField, significand);
}

bool Same(SoftExtended a, SoftExtended b)
{
    return (a.IsNaN() && b.IsNaN()) ||
           (a.SignField() == b.SignField() && a.Significand() == b.Significand());
}

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

#if defined(__x86_64__) || defined(__i386__)
long double Hardware(SoftExtended x)
{
    long double result = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signField = x.SignField();
    std::memcpy(&result, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&result) + 8, &signField, sizeof signField);
    return result;
}

SoftExtended Soft(long double x)
{
    std::uint8_t bytes[10];
    std::memcpy(bytes, &x, sizeof bytes);
    std::uint64_t significand = 0;
    std::uint16_t signField = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signField, bytes + 8, sizeof signField);
    return SoftExtended::FromBits(signField, significand);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 36)
        return 0;
    const SoftExtended a = SoftFrom(data), b = SoftFrom(data + 10);
    double first = 0, second = 0;
    std::memcpy(&first, data + 20, sizeof first);
    std::memcpy(&second, data + 28, sizeof second);

    const double sum = (SoftExtended(first) + SoftExtended(second)).ToDouble();
    Check(Same(SumThroughExtended(first, second), sum));
    Check(Same(a + b, b + a));
    Check(Same(a * b, b * a));
#if defined(__x86_64__) || defined(__i386__)
    const long double x = Hardware(a), y = Hardware(b);
    Check(Same(a + b, Soft(x + y)));
    Check(Same(a - b, Soft(x - y)));
    Check(Same(a * b, Soft(x * y)));
    Check(Same(a / b, Soft(x / y)));
    Check((a < b) == (x < y) && (a == b) == (x == y) && (a <= b) == (x <= y));
    Check(Same(a.ToDouble(), static_cast<double>(x)));
    Check(Same(SoftExtended(first), Soft(first)));
    Check(Same(sum, static_cast<double>(static_cast<long double>(first) + second)));
#endif
    return 0;
}
