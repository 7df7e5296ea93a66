#include "core/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/power_tables.h"

std::string DecimalSymbol = ".";

namespace {

// UTF-8 of one Unicode scalar value; empty for a surrogate or a code beyond U+10FFFF.
std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return {};
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

constexpr std::uint64_t Pow10_14 = 100000000000000;
constexpr std::uint64_t Pow10_15 = 10 * Pow10_14;

// A magnitude after both roundings: the 15-digit number d1..d15 (10^14 <= digits <= 10^15 - 1)
// and the decimal exponent E of the rounded value, so that it equals digits * 10^(E-15).
struct Rounded
{
    std::uint64_t digits;
    int exponent;
};

// The second rounding: half up on the 16th digit alone, carries running to the left.
Rounded RoundHalfUp(std::uint64_t first15, bool sixteenthAtLeast5, int exponent)
{
    if (sixteenthAtLeast5 && ++first15 == Pow10_15) {
        first15 = Pow10_14;
        ++exponent;
    }
    return {first15, exponent};
}

// Exact path: to_chars rounds to 18 significant digits exactly, ties to even, and carries into
// the exponent itself. Its text is d.ddddddddddddddddde±x.
Rounded RoundExactly(double m)
{
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, m, std::chars_format::scientific, 17).ptr;
    std::uint64_t first15 = static_cast<std::uint64_t>(text[0] - '0');
    for (int i = 2; i <= 15; ++i)
        first15 = first15 * 10 + static_cast<std::uint64_t>(text[i] - '0');
    int exponent = 0;
    std::from_chars(text + 21, end, exponent);
    if (text[20] == '-')
        exponent = -exponent;
    return RoundHalfUp(first15, text[16] >= '5', exponent + 1);
}

// 0.4995, and the band 0.4995 -+ 2.5e-4 where the fast path is unsure, in the extended format.
// frac(y) below is a multiple of 2^-17 (y > 2^46), and none lies within 10^-6 of the three
// values, so comparing with them rounded decides as comparing with the exact values would.
constexpr Extended RoundingPoint = ExtendedOf(0xFFBE76C8B4395810, -65);
constexpr Extended UnsureFrom = ExtendedOf(0xFF9DB22D0E560418, -65);
constexpr Extended UnsureTo = ExtendedOf(0xFFDF3B645A1CAC08, -65);

// Fast path: y = m * 10^(15-E) lies in [10^14, 10^15). Both roundings together come to: the 15
// digits are floor(y), plus one when frac(y) >= 0.4995, since digits 16 to 18 of the 18-digit form
// then read 500 or more. In the extended format (64-bit significand, round to nearest, the
// program's regime) y is off from the exact product by less than 2^-63 relative, below 1.1e-4;
// the path gives up when frac(y) lies within twice that of 0.4995.
std::optional<Rounded> RoundFast(double m)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
    const int field = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int binaryExponent = field != 0 ? field - 1023 : 63 - std::countl_zero(fraction) - 1074;
    // floor(binaryExponent * log10(2)) + 1: E itself or one less.
    int exponent = ((binaryExponent * 78913) >> 18) + 1;

    // 15 - exponent lies within the table for every positive double.
    const auto scaled = [&](int power) {
        return Extended(m) *
               TenPowersByExponent[static_cast<std::size_t>(power - TenPowersByExponentFirst)];
    };
    Extended y = scaled(15 - exponent);
    if (y >= Extended(1e15))
        y = scaled(15 - ++exponent);
    else if (y < Extended(1e14))
        y = scaled(15 - --exponent);

    const std::int64_t whole = TruncToInt64(y);
    const Extended rest = y - Extended(whole);
    if (rest > UnsureFrom && rest < UnsureTo)
        return std::nullopt;
    // Next to a decade boundary the error may put y just outside [10^14, 10^15); the carry still
    // gives the exact digits there, and anything else left out of range goes the exact path.
    const Rounded rounded =
        RoundHalfUp(static_cast<std::uint64_t>(whole), rest >= RoundingPoint, exponent);
    if (rounded.digits < Pow10_14 || rounded.digits >= Pow10_15)
        return std::nullopt;
    return rounded;
}

// "00" "01" ... "99": two digits per division.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the decimal digits of n (n > 0) so that they end just before `end`; returns their start.
// Above 10^8 the two halves are independent, which keeps the division chains short.
char* DigitsEndingAt(char* end, std::uint64_t n)
{
    if (n >= 100000000) {
        auto low = static_cast<std::uint32_t>(n % 100000000);
        for (int i = 0; i < 4; ++i, low /= 100)
            std::memcpy(end - 2 * (i + 1), &DigitPairs[2 * (low % 100)], 2);
        return DigitsEndingAt(end - 8, n / 100000000);
    }
    auto m = static_cast<std::uint32_t>(n);
    for (; m >= 100; m /= 100) {
        end -= 2;
        std::memcpy(end, &DigitPairs[2 * (m % 100)], 2);
    }
    if (m >= 10) {
        end -= 2;
        std::memcpy(end, &DigitPairs[2 * m], 2);
    } else {
        *--end = static_cast<char>('0' + m);
    }
    return end;
}

char* Append(char* out, const char* from, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = from[i];
    return out;
}

char* AppendZeros(char* out, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = '0';
    return out;
}

char* AppendSymbol(char* out)
{
    return Append(out, DecimalSymbol.data(), static_cast<int>(DecimalSymbol.size()));
}

// The layout of k significant digits (first and last non-zero) with decimal exponent E.
char* Lay(char* out, const char* digits, int k, int exponent)
{
    if (exponent >= -3 && exponent <= 15) {
        if (exponent >= 1) {
            if (k <= exponent)
                return AppendZeros(Append(out, digits, k), exponent - k);
            out = AppendSymbol(Append(out, digits, exponent));
            return Append(out, digits + exponent, k - exponent);
        }
        *out++ = '0';
        out = AppendZeros(AppendSymbol(out), -exponent);
        return Append(out, digits, k);
    }
    *out++ = digits[0];
    if (k > 1)
        out = Append(AppendSymbol(out), digits + 1, k - 1);
    *out++ = 'E';
    int shown = exponent - 1;
    if (shown < 0) {
        *out++ = '-';
        shown = -shown;
    }
    char exponentDigits[20];
    char* const end = exponentDigits + sizeof exponentDigits;
    const char* const start = DigitsEndingAt(end, static_cast<std::uint64_t>(shown));
    return Append(out, start, static_cast<int>(end - start));
}

} // namespace

void SetDecimalSymbol(std::u32string_view setting)
{
    std::string symbol = setting.size() == 1 ? Utf8Of(setting[0]) : std::string();
    DecimalSymbol = symbol.empty() ? "." : std::move(symbol);
}

std::string NumberText(double value)
{
    char text[MaxNumberTextBytes];
    return std::string(text, WriteNumberText(value, text));
}

char* WriteNumberText(double value, char* out)
{
    // Classified by its bits: no floating-point comparison, so a signalling NaN raises no
    // invalid operation.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    constexpr std::uint64_t InfinityBits = std::uint64_t{0x7FF} << 52;
    if (magnitude > InfinityBits)
        return Append(out, "NAN", 3);
    if (magnitude == InfinityBits)
        return negative ? Append(out, "-INF", 4) : Append(out, "INF", 3);
    if (magnitude == 0)
        return Append(out, "0", 1);

    const auto m = std::bit_cast<double>(magnitude);
    char buffer[20];
    char* const end = buffer + sizeof buffer;
    const char* digits;
    int exponent;
    if (m < 1e15 && static_cast<double>(static_cast<std::uint64_t>(m)) == m) {
        // A whole number of at most 15 digits: both roundings keep it as it is.
        digits = DigitsEndingAt(end, static_cast<std::uint64_t>(m));
        exponent = static_cast<int>(end - digits);
    } else {
        const std::optional<Rounded> fast = RoundFast(m);
        const Rounded rounded = fast ? *fast : RoundExactly(m);
        digits = DigitsEndingAt(end, rounded.digits);
        exponent = rounded.exponent;
    }
    int k = static_cast<int>(end - digits);
    while (digits[k - 1] == '0')
        --k;

    if (negative)
        *out++ = '-';
    return Lay(out, digits, k, exponent);
}
