#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>

#include "core/wide_arithmetic.h"

// The extended format in software, bit for bit the x87 80-bit format: a sign and 15-bit biased
// exponent, and a 64-bit significand whose top bit is the integer bit (clear only for zero and
// subnormals). NaNs are quiet; which NaN an operation gives is left open.
class SoftExtended
{
  public:
    static constexpr int Bias = 16383;
    static constexpr std::uint16_t MaxField = 0x7FFF;
    static constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;

    constexpr SoftExtended() = default;
    explicit SoftExtended(double value);
    explicit constexpr SoftExtended(std::uint64_t value) { *this = FromUnsigned(false, value); }
    explicit constexpr SoftExtended(std::int64_t value)
    {
        const bool negative = value < 0;
        *this = FromUnsigned(negative, negative ? ~static_cast<std::uint64_t>(value) + 1
                                                : std::uint64_t(value));
    }

    // The 80-bit encoding: sign bit and biased exponent, and the significand.
    static constexpr SoftExtended FromBits(std::uint16_t signField, std::uint64_t significand)
    {
        SoftExtended x;
        x.signField_ = signField;
        x.significand_ = significand;
        return x;
    }
    constexpr std::uint16_t SignField() const { return signField_; }
    constexpr std::uint64_t Significand() const { return significand_; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator-(SoftExtended a)
    {
        return FromBits(a.signField_ ^ 0x8000, a.significand_);
    }
    friend bool operator==(SoftExtended a, SoftExtended b) { return Order(a, b) == 0; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return Order(a, b) == -1; }
    friend bool operator<=(SoftExtended a, SoftExtended b)
    {
        const int order = Order(a, b);
        return order == -1 || order == 0;
    }
    friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

    double ToDouble() const;
    // Toward zero; the value must lie within the 64-bit range.
    std::int64_t TruncToInt64() const;
    constexpr bool IsInf() const { return Field() == MaxField && significand_ == IntegerBit; }
    constexpr bool IsNaN() const { return Field() == MaxField && significand_ != IntegerBit; }

  private:
    static constexpr std::uint64_t DoubleSignBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t DoubleFractionMask = (std::uint64_t{1} << 52) - 1;
    static constexpr int DoubleBias = 1023;

    // A finite non-zero value as significand * 2^(exponent - 63), the significand's top bit set.
    struct Unpacked
    {
        bool negative;
        int exponent;
        std::uint64_t significand;
    };

    constexpr int Field() const { return signField_ & MaxField; }
    // Both normal numbers, neither zero, subnormal, infinite nor NaN: the operations' common case.
    static constexpr bool BothNormal(SoftExtended a, SoftExtended b)
    {
        return static_cast<unsigned>(a.Field() - 1) < MaxField - 1u &&
               static_cast<unsigned>(b.Field() - 1) < MaxField - 1u;
    }
    constexpr bool Negative() const { return (signField_ & 0x8000) != 0; }
    constexpr bool IsZero() const { return significand_ == 0 && Field() != MaxField; }

    static constexpr SoftExtended FromUnsigned(bool negative, std::uint64_t magnitude)
    {
        if (magnitude == 0)
            return FromBits(negative ? 0x8000 : 0, 0);
        const int shift = std::countl_zero(magnitude);
        return Pack(negative, 63 - shift, magnitude << shift, 0);
    }
    static constexpr SoftExtended Infinity(bool negative)
    {
        return FromBits(static_cast<std::uint16_t>(MaxField | (negative ? 0x8000 : 0)), IntegerBit);
    }
    static constexpr SoftExtended DefaultNaN() { return FromBits(0xFFFF, 0xC000000000000000); }

    constexpr Unpacked Unpack() const
    {
        if (Field() == 0) { // subnormal: normalised, below the smallest normal exponent
            const int shift = std::countl_zero(significand_);
            return {Negative(), 1 - Bias - shift, significand_ << shift};
        }
        return {Negative(), Field() - Bias, significand_};
    }

    // Rounds (significand + rest / 2^64) * 2^(exponent - 63), the significand's top bit set, to
    // the format: subnormal below the normal range, infinity above it.
    static constexpr SoftExtended Pack(bool negative, int exponent, std::uint64_t significand,
                                       std::uint64_t rest)
    {
        assert((significand & IntegerBit) != 0);
        const std::uint16_t sign = negative ? 0x8000 : 0;
        int field = exponent + Bias;
        if (field <= 0) { // shifted into the subnormal range, the bits shifted out kept as sticky
            const int shift = 1 - field;
            if (shift < 64) {
                rest = significand << (64 - shift) | rest >> shift |
                       ((rest << (64 - shift)) != 0 ? 1 : 0);
                significand >>= shift;
            } else { // below half the smallest subnormal from a shift of 65 on
                rest = shift == 64 ? significand | (rest != 0 ? 1 : 0) : 1;
                significand = 0;
            }
            field = 0;
        }
        const bool up = rest > IntegerBit || (rest == IntegerBit && (significand & 1) != 0);
        if (up && ++significand == 0) { // carried out of the significand
            significand = IntegerBit;
            ++field;
        }
        if (field == 0 && significand == IntegerBit) // a subnormal rounded up to the normal range
            field = 1;
        if (field >= MaxField)
            return Infinity(negative);
        return FromBits(static_cast<std::uint16_t>(sign | field), significand);
    }

    // -1, 0 or 1 as a is below, equal to or above b; 2 when either is a NaN.
    static constexpr int Order(SoftExtended a, SoftExtended b)
    {
        if (a.IsNaN() || b.IsNaN())
            return 2;
        if (a.IsZero() && b.IsZero())
            return 0;
        if (a.Negative() != b.Negative())
            return a.Negative() ? -1 : 1;
        int magnitude = 0;
        if (a.Field() != b.Field())
            magnitude = a.Field() < b.Field() ? -1 : 1;
        else if (a.significand_ != b.significand_)
            magnitude = a.significand_ < b.significand_ ? -1 : 1;
        return a.Negative() ? -magnitude : magnitude;
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signField_ = 0;
};

inline SoftExtended::SoftExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits & DoubleSignBit) != 0;
    const int field = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & DoubleFractionMask;
    const std::uint16_t sign = negative ? 0x8000 : 0;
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

inline SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    if (!SoftExtended::BothNormal(a, b)) [[unlikely]] { // zeros, subnormals, infinities, NaNs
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
    }
    SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        const SoftExtended::Unpacked larger = y;
        y = x;
        x = larger;
    }
    const wide::U128 smaller =
        x.exponent == y.exponent
            ? wide::U128{y.significand, 0}
            : wide::ShiftRightSticky({y.significand, 0}, x.exponent - y.exponent);
    if (x.negative == y.negative) {
        std::uint64_t low = smaller.low;
        std::uint64_t high = x.significand + smaller.high;
        int exponent = x.exponent;
        if (high < x.significand) { // carried: one place right
            low = low >> 1 | high << 63 | (low & 1);
            high = high >> 1 | SoftExtended::IntegerBit;
            ++exponent;
        }
        return SoftExtended::Pack(x.negative, exponent, high, low);
    }
    std::uint64_t low = 0 - smaller.low;
    std::uint64_t high = x.significand - smaller.high - (smaller.low != 0 ? 1 : 0);
    if (high == 0 && low == 0) // exact cancellation gives +0 when rounding to nearest
        return SoftExtended();
    // Normalise: many places only when the operands were within one place, so the shift is exact.
    int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
    if (shift >= 64) {
        high = low << (shift - 64);
        low = 0;
    } else if (shift > 0) {
        high = high << shift | low >> (64 - shift);
        low <<= shift;
    }
    return SoftExtended::Pack(x.negative, x.exponent - shift, high, low);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const bool negative = a.Negative() != b.Negative();
    if (!SoftExtended::BothNormal(a, b)) [[unlikely]] { // zeros, subnormals, infinities, NaNs
        if (a.IsNaN() || b.IsNaN())
            return a.IsNaN() ? a : b;
        if (a.IsInf() || b.IsInf()) {
            if (a.IsZero() || b.IsZero())
                return SoftExtended::DefaultNaN();
            return SoftExtended::Infinity(negative);
        }
        if (a.IsZero() || b.IsZero())
            return SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
    }
    const SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    wide::U128 product = wide::Multiply(x.significand, y.significand);
    int exponent = x.exponent + y.exponent + 1;
    if ((product.high & SoftExtended::IntegerBit) == 0) {
        product = {product.high << 1 | product.low >> 63, product.low << 1};
        --exponent;
    }
    return SoftExtended::Pack(negative, exponent, product.high, product.low);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    const bool negative = a.Negative() != b.Negative();
    if (!SoftExtended::BothNormal(a, b)) [[unlikely]] { // zeros, subnormals, infinities, NaNs
        if (a.IsNaN() || b.IsNaN())
            return a.IsNaN() ? a : b;
        if ((a.IsInf() && b.IsInf()) || (a.IsZero() && b.IsZero()))
            return SoftExtended::DefaultNaN();
        if (a.IsInf() || b.IsZero())
            return SoftExtended::Infinity(negative);
        if (a.IsZero() || b.IsInf())
            return SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
    }
    const SoftExtended::Unpacked x = a.Unpack(), y = b.Unpack();
    // A 64-bit quotient with its top bit set: x * 2^63 / y or x * 2^64 / y.
    const bool atLeast = x.significand >= y.significand;
    const wide::U128 dividend = atLeast ? wide::U128{x.significand >> 1, x.significand << 63}
                                        : wide::U128{x.significand, 0};
    const wide::U128 division = wide::Divide(dividend, y.significand);
    const std::uint64_t remainder = division.low;
    // The remainder's share of y as round and sticky bits: above, at, below half, or nothing.
    std::uint64_t rest = 0;
    if (remainder != 0) {
        const std::uint64_t half = y.significand - remainder; // twice remainder against y
        rest = remainder > half    ? 0xC000000000000000
               : remainder == half ? SoftExtended::IntegerBit
                                   : 0x4000000000000000;
    }
    return SoftExtended::Pack(negative, x.exponent - y.exponent - (atLeast ? 0 : 1), division.high,
                              rest);
}

inline double SoftExtended::ToDouble() const
{
    const std::uint64_t sign = Negative() ? DoubleSignBit : 0;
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
    return std::bit_cast<double>(sign | bits);
}

inline std::int64_t SoftExtended::TruncToInt64() const
{
    if (IsNaN() || IsInf())
        return std::numeric_limits<std::int64_t>::min();
    if (IsZero())
        return 0;
    const Unpacked x = Unpack();
    if (x.exponent < 0)
        return 0;
    if (x.exponent >= 63)
        return std::numeric_limits<std::int64_t>::min();
    const auto magnitude = static_cast<std::int64_t>(x.significand >> (63 - x.exponent));
    return x.negative ? -magnitude : magnitude;
}
