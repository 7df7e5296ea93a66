#pragma once

// The extended format of the core's intermediate results: a 64-bit significand with an explicit
// integer bit and a 15-bit exponent, every operation rounded to nearest, ties to even, with
// gradual underflow and overflow to infinity. On x86 that is the x87 long double; elsewhere, or
// when TARVEKO_SOFT_EXTENDED is defined, the same format computed in integer arithmetic.
//
// Extended supports +, -, *, /, comparisons, construction from a double and from a 64-bit
// integer, and the free functions ToDouble, TruncToInt64, IsInf and ExtendedOf.

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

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

// ToDouble(Extended(first) + Extended(second)) without the extended format: the double sum and
// its exact error (Knuth's two-sum) tell where the exact sum lies. Rounding it to 64 bits first
// gives another double only when that lands on the midpoint between the double sum and a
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
