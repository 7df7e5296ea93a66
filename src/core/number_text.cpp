#include "core/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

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

// 10^k for MinPower <= k <= MaxPower, each correctly rounded to the 64-bit significand.
constexpr int MinPower = -300;
constexpr int MaxPower = 340;

const std::array<long double, MaxPower - MinPower + 1>& PowersOfTen()
{
    static const auto table = [] {
        std::array<long double, MaxPower - MinPower + 1> powers{};
        char text[16];
        for (int k = MinPower; k <= MaxPower; ++k) {
            std::snprintf(text, sizeof text, "1e%d", k);
            powers[static_cast<std::size_t>(k - MinPower)] = std::strtold(text, nullptr);
        }
        return powers;
    }();
    return table;
}

long double ScaledBy(double m, int power)
{
    return static_cast<long double>(m) * PowersOfTen()[static_cast<std::size_t>(power - MinPower)];
}

// Fast path: y = m * 10^(15-E) in extended precision lies in [10^14, 10^15) and is off from the
// exact product by less than 2^-63 relative, below 1.1e-4 absolute. Both roundings together come
// to: the 15 digits are floor(y), plus one when frac(y) >= 0.4995 (the 18-digit form then ends in
// 500 or more). Gives up when frac(y) lies too close to that boundary to decide.
std::optional<Rounded> RoundFast(double m)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
    const int field = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int binaryExponent = field != 0 ? field - 1023 : 63 - std::countl_zero(fraction) - 1074;
    // floor(binaryExponent * log10(2)) + 1: E itself or one less.
    int exponent = ((binaryExponent * 78913) >> 18) + 1;

    long double y = ScaledBy(m, 15 - exponent);
    if (y >= 1e15L)
        y = ScaledBy(m, 15 - ++exponent);
    else if (y < 1e14L)
        y = ScaledBy(m, 15 - --exponent);

    const auto whole = static_cast<std::uint64_t>(y);
    const long double rest = y - static_cast<long double>(whole);
    if (std::fabs(rest - 0.4995L) < 2.5e-4L)
        return std::nullopt;
    // y just below 10^14 or just above 10^15 - 1 from the error: the carry puts it right.
    const Rounded rounded = RoundHalfUp(whole, rest >= 0.4995L, exponent);
    if (rounded.digits < Pow10_14 || rounded.digits >= Pow10_15)
        return std::nullopt;
    return rounded;
}

// Writes the decimal digits of n (n > 0) at out; returns how many.
int WriteDigits(std::uint64_t n, char* out)
{
    char reversed[20];
    int count = 0;
    for (; n != 0; n /= 10)
        reversed[count++] = static_cast<char>('0' + n % 10);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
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
    return out + WriteDigits(static_cast<std::uint64_t>(shown), out);
}

} // namespace

void SetDecimalSymbol(std::u32string_view setting)
{
    std::string symbol = setting.size() == 1 ? Utf8Of(setting[0]) : std::string();
    DecimalSymbol = symbol.empty() ? "." : std::move(symbol);
}

std::string NumberText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    const double m = std::fabs(value);
    char digits[20];
    int k;
    int exponent;
    if (m < 1e15 && static_cast<double>(static_cast<std::uint64_t>(m)) == m) {
        // A whole number of at most 15 digits: both roundings keep it as it is.
        k = exponent = WriteDigits(static_cast<std::uint64_t>(m), digits);
    } else {
        const std::optional<Rounded> fast = RoundFast(m);
        const Rounded rounded = fast ? *fast : RoundExactly(m);
        k = WriteDigits(rounded.digits, digits);
        exponent = rounded.exponent;
    }
    while (digits[k - 1] == '0')
        --k;

    char text[48];
    char* out = text;
    if (value < 0)
        *out++ = '-';
    out = Lay(out, digits, k, exponent);
    return std::string(text, out);
}
