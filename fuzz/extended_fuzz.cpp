// Operands for the software extended format from the fuzzer's bytes: two 80-bit encodings and two
// doubles. Every operation must give the x87's bits (NaNs only as NaNs), and the search's shorter
// sum the bits of the sum through the extended format. The fuzzer finds its way to the rare
// paths: ties, cancellation, subnormal results, the edges of both ranges.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/run_search_sum.h"
#include "core/soft_extended.h"
#include "core/x87_bits.h"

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
    const long double x = ToHardware(a), y = ToHardware(b);
    Check(Same(a + b, FromHardware(x + y)));
    Check(Same(a - b, FromHardware(x - y)));
    Check(Same(a * b, FromHardware(x * y)));
    Check(Same(a / b, FromHardware(x / y)));
    Check((a < b) == (x < y) && (a == b) == (x == y) && (a <= b) == (x <= y));
    Check(Same(a.ToDouble(), static_cast<double>(x)));
    Check(Same(SoftExtended(first), FromHardware(first)));
    Check(Same(sum, static_cast<double>(static_cast<long double>(first) + second)));
#endif
    return 0;
}
