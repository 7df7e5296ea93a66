#pragma once

// The extended format of the core's intermediate results: a 64-bit significand with an explicit
// integer bit and a 15-bit exponent, every operation rounded to nearest, ties to even, with
// gradual underflow and overflow to infinity. On x86 that is the x87 long double; elsewhere, or
// when TARVEKO_SOFT_EXTENDED is defined, the same format computed in integer arithmetic.
//
// Extended supports +, -, *, /, comparisons, construction from a double and from a 64-bit
// integer, and the free functions ToDouble, TruncToInt64, Abs, IsInf and ExtendedOf.

#include <bit>
#include <cmath>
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
    constexpr SoftExtended Abs() const { return FromBits(signField_ & MaxField, significand_); }

  private:
    // A finite non-zero value as significand * 2^(exponent - 63), the significand's top bit set.
    struct Unpacked
    {
        bool negative;
        int exponent;
        std::uint64_t significand;
    };

    constexpr int Field() const { return signField_ & MaxField; }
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
        } else if (up && field == 0 &&
                   significand == IntegerBit) { // subnormal rounded up to normal
            field = 1;
        }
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
inline long double Abs(long double x)
{
    return std::fabs(x);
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
inline SoftExtended Abs(SoftExtended x)
{
    return x.Abs();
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
// neighbour, and the double sum is odd: the tie then goes to the even neighbour. Landing on the
// midpoint means the error lies within 2^-12 ulp of half an ulp (a 64-bit ulp is 2^-11 of a
// 53-bit one; an odd sum is not a power of two, so the exact sum shares its binade).
inline double SumThroughExtended(double first, double second)
{
    const double sum = first + second;
    const double secondPart = sum - first;
    const double error = (first - (sum - secondPart)) + (second - secondPart);
    const auto bits = std::bit_cast<std::uint64_t>(sum);
    // The unit in the last place of a finite non-zero sum, exact; 0 for subnormal sums, which are
    // exact, and infinite for non-finite ones, which are even.
    const double ulp = std::bit_cast<double>(bits & 0x7FF0000000000000) * 0x1p-52;
    const bool landsOnMidpoint = (ulp - 2 * std::fabs(error)) * 2048 <= ulp;
    if ((bits & 1) != 0 && landsOnMidpoint) [[unlikely]]
        return sum + std::copysign(ulp, error);
    return sum;
}
