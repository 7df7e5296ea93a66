#pragma once

// The extended format of the core's intermediate results: a 64-bit significand with an explicit
// integer bit and a 15-bit exponent, every operation rounded to nearest, ties to even, with
// gradual underflow and overflow to infinity. On x86 that is the x87 long double; elsewhere, or
// when TARVEKO_SOFT_EXTENDED is defined, the same format computed in integer arithmetic.
//
// Extended supports +, -, *, /, comparisons, construction from a double and from a 64-bit
// integer, and the free functions ToDouble, TruncToInt64, IsInf and ExtendedOf.

#include <cmath>
#include <cstdint>

#include "core/soft_extended.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TARVEKO_SOFT_EXTENDED)
#define TARVEKO_HARDWARE_EXTENDED 1
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

inline double ToDouble(long double x)
{
    return static_cast<double>(x);
}
inline std::int64_t TruncToInt64(long double x)
{
    return static_cast<std::int64_t>(x);
}
inline bool IsInf(long double x)
{
    return std::isinf(x);
}

inline double ToDouble(SoftExtended x)
{
    return x.ToDouble();
}
inline std::int64_t TruncToInt64(SoftExtended x)
{
    return x.TruncToInt64();
}
inline bool IsInf(SoftExtended x)
{
    return x.IsInf();
}

// significand * 2^exponent, the significand's top bit set: the exact constants of the format.
constexpr Extended ExtendedOf(std::uint64_t significand, int exponent)
{
#ifdef TARVEKO_HARDWARE_EXTENDED
    long double power = 1, factor = exponent < 0 ? 0.5L : 2.0L;
    for (unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent); n != 0;) {
        if (n & 1)
            power *= factor;
        if ((n >>= 1) != 0)
            factor *= factor;
    }
    return static_cast<long double>(significand) * power;
#else
    return SoftExtended::FromBits(static_cast<std::uint16_t>(exponent + 63 + SoftExtended::Bias),
                                  significand);
#endif
}
