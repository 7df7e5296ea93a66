#include "core/extended.h"

namespace {

constexpr std::uint64_t DoubleSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t DoubleFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr int DoubleBias = 1023;

// (high, low) shifted right by 1 to 127 places, the bits shifted out kept as a sticky low bit.
wide::U128 ShiftRightSticky(wide::U128 x, int shift)
{
    // Exponents can differ by more than 32,000, so a whole operand can fall out of the 128 bits;
    // the sticky bit still tells Pack that the sum is inexact.
    if (shift >= 128)
        return {0, (x.high | x.low) != 0 ? 1u : 0u};
    if (shift >= 64) {
        const int inner = shift - 64;
        const std::uint64_t lost = inner == 0 ? x.low : x.low | x.high << (64 - inner);
        return {0, (x.high >> inner) | (lost != 0 ? 1 : 0)};
    }
    // A shift of 0 would shift by 64 here, which C++ leaves undefined, so operator+ handles equal
    // exponents without this call.
    const std::uint64_t lost = x.low << (64 - shift);
    return {x.high >> shift, x.high << (64 - shift) | x.low >> shift | (lost != 0 ? 1 : 0)};
}

} // namespace

SoftExtended::SoftExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits & DoubleSignBit) != 0;
    const int field = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & DoubleFractionMask;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    // The 52 fraction bits move up 11 places to sit just below the integer bit, so finite doubles
    // convert exactly: 1.5, field 1023 and fraction 2^51, becomes field 16383 and significand
    // 0xC000000000000000. The smallest subnormal, fraction 1, has 63 leading zeros and so gets
    // exponent -1074.
    if (field == 0x7FF) // infinity, or a NaN made quiet with its payload
        *this = FromBits(sign | MaxField,
                         IntegerBit | (fraction != 0 ? IntegerBit >> 1 : 0) | fraction << 11);
    else if (fraction == 0 && field == 0)
        *this = FromBits(sign, 0);
    else if (field == 0) // subnormal, fraction * 2^-1074: normal in the wider exponent range
        *this = Pack(negative, -1011 - std::countl_zero(fraction),
                     fraction << std::countl_zero(fraction), 0);
    else
        *this = FromBits(static_cast<std::uint16_t>(sign | (field - DoubleBias + Bias)),
                         IntegerBit | fraction << 11);
}

SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    if (a.IsNaN() || b.IsNaN())
        return a.IsNaN() ? a : b;
    if (a.IsInf() || b.IsInf()) {
        if (a.IsInf() && b.IsInf() && a.Negative() != b.Negative())
            return SoftExtended::DefaultNaN();
        return a.IsInf() ? a : b;
    }
    if (a.IsZero() || b.IsZero()) {
        if (!a.IsZero())
            return a;
        if (!b.IsZero())
            return b;
        return SoftExtended::FromBits(a.Negative() && b.Negative() ? 0x8000 : 0, 0);
    }
    SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    // With the larger magnitude in x, the subtraction below cannot go negative and the result
    // takes x's sign.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        const SoftExtended::Unpacked larger = y;
        y = x;
        x = larger;
    }
    const wide::U128 smaller = x.exponent == y.exponent
                                   ? wide::U128{y.significand, 0}
                                   : ShiftRightSticky({y.significand, 0}, x.exponent - y.exponent);
    if (x.negative == y.negative) {
        std::uint64_t low = smaller.low;
        std::uint64_t high = x.significand + smaller.high;
        int exponent = x.exponent;
        // An unsigned sum below one of its addends has wrapped. For 1 + 1, 2^63 + 2^63 wraps to 0,
        // and the shift restores 2^63 with exponent 1. Keeping low & 1 preserves the sticky bit.
        if (high < x.significand) { // carried: one place right
            low = low >> 1 | high << 63 | (low & 1);
            high = high >> 1 | SoftExtended::IntegerBit;
            ++exponent;
        }
        return SoftExtended::Pack(x.negative, exponent, high, low);
    }
    // A 128-bit subtraction from (x.significand, 0), borrowing when smaller.low is non-zero. A set
    // sticky bit leaves low odd, so the inexactness survives.
    std::uint64_t low = 0 - smaller.low;
    std::uint64_t high = x.significand - smaller.high - (smaller.low != 0 ? 1 : 0);
    if (high == 0 && low == 0) // exact cancellation gives +0 when rounding to nearest
        return SoftExtended();
    // Normalise: many places only when the operands were within one place, so the shift is exact.
    int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
    // For 1 - (1 - 2^-64), high is 0 and low is 2^63: the shift is 64, low moves up whole, and the
    // exponent becomes -64.
    if (shift >= 64) {
        high = low << (shift - 64);
        low = 0;
    } else if (shift > 0) {
        high = high << shift | low >> (64 - shift);
        low <<= shift;
    }
    return SoftExtended::Pack(x.negative, x.exponent - shift, high, low);
}

SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const bool negative = a.Negative() != b.Negative();
    if (a.IsNaN() || b.IsNaN())
        return a.IsNaN() ? a : b;
    if (a.IsInf() || b.IsInf()) {
        if (a.IsZero() || b.IsZero())
            return SoftExtended::DefaultNaN();
        return SoftExtended::Infinity(negative);
    }
    if (a.IsZero() || b.IsZero())
        return SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
    const SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    wide::U128 product = wide::Multiply(x.significand, y.significand);
    // The 1 assumes a product with its top bit set, as in 1.5 * 1.5 = 1.125 * 2^1. For 1 * 1 the
    // product is 2^126, so it moves up one place and the exponent returns to 0.
    int exponent = x.exponent + y.exponent + 1;
    if ((product.high & SoftExtended::IntegerBit) == 0) {
        product = {product.high << 1 | product.low >> 63, product.low << 1};
        --exponent;
    }
    return SoftExtended::Pack(negative, exponent, product.high, product.low);
}

SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    const bool negative = a.Negative() != b.Negative();
    if (a.IsNaN() || b.IsNaN())
        return a.IsNaN() ? a : b;
    // Must precede the tests below, which would turn these pairs into an infinity or a zero.
    if ((a.IsInf() && b.IsInf()) || (a.IsZero() && b.IsZero()))
        return SoftExtended::DefaultNaN();
    if (a.IsInf() || b.IsZero())
        return SoftExtended::Infinity(negative);
    if (a.IsZero() || b.IsInf())
        return SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
    const SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    // A 64-bit quotient with its top bit set: x * 2^63 / y or x * 2^64 / y.
    const bool atLeast = x.significand >= y.significand;
    // Divide needs dividend.high below the divisor, so a larger or equal x is halved, its lowest
    // bit moving into the low word. For 1 / 3, x is the smaller and stays whole, and the exponent
    // is 0 - 1 - 1 = -2.
    const wide::U128 dividend = atLeast ? wide::U128{x.significand >> 1, x.significand << 63}
                                        : wide::U128{x.significand, 0};
    const wide::U128 division = wide::Divide(dividend, y.significand);
    const std::uint64_t remainder = division.low;
    // The remainder's share of y as round and sticky bits: above, at, below half, or nothing.
    std::uint64_t rest = 0;
    if (remainder != 0) {
        // Doubling the remainder could overflow 64 bits; comparing it with y - remainder gives the
        // same answer.
        const std::uint64_t half = y.significand - remainder; // twice remainder against y
        rest = remainder > half    ? 0xC000000000000000
               : remainder == half ? SoftExtended::IntegerBit
                                   : 0x4000000000000000;
    }
    return SoftExtended::Pack(negative, x.exponent - y.exponent - (atLeast ? 0 : 1), division.high,
                              rest);
}

double SoftExtended::ToDouble() const
{
    const std::uint64_t sign = Negative() ? DoubleSignBit : 0;
    // The left shift drops the integer bit, and the right shift leaves the top 52 payload bits as
    // the fraction. The quiet bit in 0x7FF8 keeps that fraction non-zero, or the result would read
    // as infinity.
    if (IsNaN())
        return std::bit_cast<double>(sign | std::uint64_t{0x7FF8} << 48 |
                                     (significand_ << 1) >> 12);
    if (IsInf())
        return std::bit_cast<double>(sign | std::uint64_t{0x7FF} << 52);
    if (IsZero())
        return std::bit_cast<double>(sign);
    const Unpacked x = Unpack();
    const int field = x.exponent + DoubleBias;
    if (field >= 0x7FF)
        return std::bit_cast<double>(sign | std::uint64_t{0x7FF} << 52);
    // 53 bits from the significand, or fewer below the normal range; the rest rounds.
    const int drop = field >= 1 ? 11 : 11 + 1 - field;
    std::uint64_t kept = 0, rest = 0;
    // A drop of 64 means a value from half the smallest subnormal up to just below it: exactly
    // half ties to zero, more rounds up. Smaller values leave a rest of 1, which rounds to zero.
    if (drop < 64) {
        kept = x.significand >> drop;
        rest = x.significand << (64 - drop);
    } else {
        rest = drop == 64 ? x.significand : 1;
    }
    const bool up = rest > IntegerBit || (rest == IntegerBit && (kept & 1) != 0);
    kept += up ? 1 : 0;
    // A normal kept value has its integer bit at bit 52, which adds one to the field; a carry
    // into bit 53 adds one more, up to infinity's field.
    const std::uint64_t bits = field >= 1 ? (std::uint64_t(field - 1) << 52) + kept : kept;
    // A subnormal that rounds up to 2^52 reads as field 1, the smallest normal number, with no
    // case of its own.
    return std::bit_cast<double>(sign | bits);
}

std::int64_t SoftExtended::TruncToInt64() const
{
    if (IsNaN() || IsInf())
        return INT64_MIN;
    if (IsZero())
        return 0;
    const Unpacked x = Unpack();
    if (x.exponent < 0)
        return 0;
    // -2^63 also has exponent 63, and this return is its exact value.
    if (x.exponent >= 63)
        return INT64_MIN;
    // The exponent is at most 62, so the magnitude stays below 2^63 and can be negated. 2.5 has
    // exponent 1, and shifting by 62 leaves 2; -2.5 gives -2.
    const auto magnitude = static_cast<std::int64_t>(x.significand >> (63 - x.exponent));
    return x.negative ? -magnitude : magnitude;
}
