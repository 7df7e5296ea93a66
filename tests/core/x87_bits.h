#pragma once

// The x87 long double and the software extended type share one layout (a 64-bit significand,
// then the sign and exponent field): the conversions between them, for comparing bit for bit.

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <cstring>

#include "core/soft_extended.h"

inline SoftExtended FromHardware(long double x)
{
    std::uint64_t significand = 0;
    std::uint16_t signField = 0;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signField, reinterpret_cast<const char*>(&x) + 8, sizeof signField);
    return SoftExtended::FromBits(signField, significand);
}

inline long double ToHardware(SoftExtended x)
{
    long double result = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signField = x.SignField();
    std::memcpy(&result, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&result) + 8, &signField, sizeof signField);
    return result;
}

#endif
