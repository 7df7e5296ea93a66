#pragma once

#include <cstdint>

// 64 x 64 -> 128-bit products and 128 / 64-bit quotients, in plain 64-bit arithmetic so that they
// work on every processor; where the compiler has a 128-bit integer it does the same work.
namespace wide {

struct U128
{
    std::uint64_t high, low;
};

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Native128;
#endif

constexpr U128 PortableMultiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

constexpr U128 Multiply(std::uint64_t a, std::uint64_t b)
{
#ifdef __SIZEOF_INT128__
    const Native128 product = static_cast<Native128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return PortableMultiply(a, b);
#endif
}

// (high, low) / divisor with its remainder, for a divisor with its top bit set and high < divisor,
// so that the quotient fits in 64 bits: long division in two 32-bit digits.
constexpr U128 PortableDivide(U128 dividend, std::uint64_t divisor)
{
    const std::uint64_t digitBase = std::uint64_t{1} << 32;
    const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFF;
    std::uint64_t partial = dividend.high;
    std::uint64_t quotient = 0;
    const std::uint64_t digits[2] = {dividend.low >> 32, dividend.low & 0xFFFFFFFF};
    for (const std::uint64_t next : digits) {
        // partial:next / divisor, partial < divisor: estimate from the top digit, then correct.
        std::uint64_t q = partial / d1, r = partial % d1;
        while (q >= digitBase || q * d0 > (r << 32 | next)) {
            --q;
            r += d1;
            if (r >= digitBase)
                break;
        }
        partial = (partial << 32 | next) - q * divisor;
        quotient = quotient << 32 | q;
    }
    return {quotient, partial};
}

// {quotient, remainder}.
constexpr U128 Divide(U128 dividend, std::uint64_t divisor)
{
#ifdef __SIZEOF_INT128__
    const Native128 n = static_cast<Native128>(dividend.high) << 64 | dividend.low;
    return {static_cast<std::uint64_t>(n / divisor), static_cast<std::uint64_t>(n % divisor)};
#else
    return PortableDivide(dividend, divisor);
#endif
}

// (high, low) shifted right by 1 to 127 places, the bits shifted out kept as a sticky low bit.
inline U128 ShiftRightSticky(U128 x, int shift)
{
    if (shift >= 128)
        return {0, (x.high | x.low) != 0 ? 1u : 0u};
    if (shift >= 64) {
        const int inner = shift - 64;
        const std::uint64_t lost = inner == 0 ? x.low : x.low | x.high << (64 - inner);
        return {0, (x.high >> inner) | (lost != 0 ? 1 : 0)};
    }
    const std::uint64_t lost = x.low << (64 - shift);
    return {x.high >> shift, x.high << (64 - shift) | x.low >> shift | (lost != 0 ? 1 : 0)};
}

} // namespace wide
