#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// The run search's sum where the extended format is not the hardware's (most of the search's
// work): ToDouble(Extended(first) + Extended(second)) without the extended format. The double
// sum and its exact error (Knuth's two-sum) tell where the exact sum lies. Rounding it to 64 bits
// first gives another double only when that lands on the midpoint between the double sum and a
// neighbour, and the double sum is odd: the tie then goes to the even neighbour. It lands there
// when the error is at least half an ulp less 2^-12 ulp, half a 64-bit ulp (an odd sum is not a
// power of two, so the exact sum shares its binade). Both sides of the test are exact products.
inline double SumThroughExtended(double first, double second)
{
    const double sum = first + second;
    const double secondPart = sum - first;
    const double error = (first - (sum - secondPart)) + (second - secondPart);
    const auto bits = std::bit_cast<std::uint64_t>(sum);
    // The unit in the last place of a finite non-zero sum, exact; 0 for subnormal sums, which are
    // exact, and infinite for non-finite ones, which are even.
    const double ulp = std::bit_cast<double>(bits & 0x7FF0000000000000) * 0x1p-52;
    const bool landsOnMidpoint = std::fabs(error) * 4096 >= ulp * 2047;
    // Tested first: it is rare, where an odd sum is as likely as not.
    if (landsOnMidpoint && (bits & 1) != 0) [[unlikely]]
        return sum + std::copysign(ulp, error);
    return sum;
}
