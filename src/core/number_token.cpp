#include "core/number_token.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/failures.h"
#include "core/power_tables.h"

namespace {

// Decimal exponents from this magnitude on are out of range whatever the digits.
constexpr std::int64_t ExponentLimit = 5120;
// Exponent digits and fraction digits are counted up to here; anything beyond is out of range.
constexpr std::int64_t CountCap = std::int64_t{1} << 40;
// The smallest extended magnitude that rounds to infinity as a double: DBL_MAX plus half an ulp.
constexpr Extended FirstDoubleOverflow = ExtendedOf(0xFFFFFFFFFFFFFC00, 960);
// Below this, an exact mantissa m gives m * 10 + 9 within 64 bits.
constexpr std::uint64_t ExactLimit = std::numeric_limits<std::uint64_t>::max() / 10;

unsigned DigitAt(const unsigned char* byte)
{
    return unsigned{*byte} - '0';
}

// v * 10^p for -5120 < p < 5120 by the three tables, p = 512c + 32b + a. A product beyond the
// extended range gives infinity, and stays infinity through the later products.
Extended Scale(Extended value, std::int64_t p)
{
    const int magnitude = static_cast<int>(p < 0 ? -p : p);
    const int a = magnitude % 32, b = magnitude / 32 % 16, c = magnitude / 512;
    if (p > 0) {
        value = value * TenPowers[a];
        if (b > 0)
            value = value * TenPowers32[b - 1];
        if (c > 0)
            value = value * TenPowers512[c - 1];
    } else if (p < 0) {
        value = value / TenPowers[a];
        if (b > 0)
            value = value / TenPowers32[b - 1];
        if (c > 0)
            value = value / TenPowers512[c - 1];
    }
    return value;
}

} // namespace

bool NumberToken::Mantissa::AddDigit(unsigned digit)
{
    if (!extended_) {
        if (exact_ < ExactLimit) {
            exact_ = exact_ * 10 + digit;
            return true;
        }
        extended_ = true;
        value_ = Extended(exact_);
    }
    if (full_)
        return false;
    Extended next = value_ * Extended(std::int64_t{10});
    next = next + Extended(std::int64_t{digit});
    full_ = IsInf(next);
    if (!full_)
        value_ = next;
    return !full_;
}

const unsigned char* NumberToken::Feed(const unsigned char* next, const unsigned char* end)
{
    while (next != end && *next > ' ') {
        if (DigitAt(next) <= 9) {
            next = Digits(next, end);
            continue;
        }
        const unsigned char byte = *next++;
        if ((byte == '+' || byte == '-') && stage_ == Stage::Start) {
            negative_ = byte == '-';
            stage_ = Stage::Sign;
        } else if ((byte == '+' || byte == '-') && stage_ == Stage::ExponentMark) {
            exponentNegative_ = byte == '-';
            stage_ = Stage::ExponentSign;
        } else if (byte == '.' && stage_ <= Stage::Integer) {
            stage_ = Stage::Fraction;
        } else if ((byte == 'E' || byte == 'e') && stage_ <= Stage::Fraction) {
            stage_ = Stage::ExponentMark;
        } else {
            throw EInOutError(EInOutError::InvalidNumericInput);
        }
    }
    return next;
}

double NumberToken::Value() const
{
    if (stage_ == Stage::Sign || stage_ == Stage::ExponentMark || stage_ == Stage::ExponentSign)
        throw EInOutError(EInOutError::InvalidNumericInput);
    const double magnitude = Magnitude();
    return negative_ ? -magnitude : magnitude;
}

// A run of digits of the current stage; locals keep the loops free of aliasing with the bytes.
const unsigned char* NumberToken::Digits(const unsigned char* next, const unsigned char* end)
{
    if (stage_ >= Stage::ExponentMark) {
        stage_ = Stage::Exponent;
        std::int64_t exponent = exponent_;
        for (; next != end && DigitAt(next) <= 9; ++next)
            if (exponent < CountCap)
                exponent = exponent * 10 + DigitAt(next);
        exponent_ = exponent;
        return next;
    }
    // Digits the mantissa has no room for: before the point each still counts as a power of
    // ten, after it they are dropped.
    std::int64_t taken = 0, left = 0;
    Mantissa mantissa = mantissa_;
    for (; next != end && DigitAt(next) <= 9; ++next)
        (mantissa.AddDigit(DigitAt(next)) ? taken : left) += 1;
    mantissa_ = mantissa;
    if (stage_ == Stage::Fraction) {
        fractionDigits_ = std::min(fractionDigits_ + taken, CountCap);
    } else {
        stage_ = Stage::Integer;
        integerDigitsLeft_ = std::min(integerDigitsLeft_ + left, CountCap);
    }
    return next;
}

// Rounding is symmetric, so the sign can be applied to the stored magnitude.
double NumberToken::Magnitude() const
{
    if (mantissa_.IsZero())
        return 0;
    const std::int64_t p = DecimalExponent();
    if (p >= ExponentLimit)
        throw EOverflow();
    if (mantissa_.IsExact() && p == 0) // a whole number: one rounding, as from the extended
        return static_cast<double>(mantissa_.Exact());
    const Extended digits = mantissa_.Value();
    if (p <= -ExponentLimit)
        return 0;
    const Extended value = Scale(digits, p);
    if (value >= FirstDoubleOverflow)
        throw EOverflow();
    return ToDouble(value);
}

// p = x - fraction digits + integer digits left out of the mantissa; an exponent x beyond the
// 32-bit range is out of range either way.
std::int64_t NumberToken::DecimalExponent() const
{
    const std::int64_t x = exponentNegative_ ? -exponent_ : exponent_;
    if (x > std::numeric_limits<std::int32_t>::max())
        return ExponentLimit;
    if (x < std::numeric_limits<std::int32_t>::min())
        return -ExponentLimit;
    return x - fractionDigits_ + integerDigitsLeft_;
}
