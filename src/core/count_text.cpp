#include "core/count_text.h"

#include "core/failures.h"

#include <cstdint>
#include <optional>

namespace {

std::optional<std::uint32_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint32_t>(c - 'a' + 10);
    return std::nullopt;
}

// Hexadecimal digits as a 32-bit pattern: a further digit is taken only while the value so far is
// at most 0FFFFFFF, so leading zeros are free and eight significant digits fit.
std::optional<std::uint32_t> HexValue(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const std::optional<std::uint32_t> digit = HexDigit(c);
        if (!digit || value > 0x0FFFFFFF)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

// Decimal digits whose value, with the sign, fits a signed 32-bit integer.
std::optional<std::int32_t> DecimalValue(std::string_view digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> ParseCount(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    std::size_t prefix = 0;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        prefix = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        prefix = 2;
    if (prefix == 0)
        return DecimalValue(rest, negative);

    const std::optional<std::uint32_t> pattern = HexValue(rest.substr(prefix));
    if (!pattern)
        return std::nullopt;
    // Two's complement throughout: eight F digits are -1, and negating -2^31 leaves it.
    const std::uint32_t signedPattern = negative ? 0u - *pattern : *pattern;
    return static_cast<std::int32_t>(signedPattern);
}

} // namespace

std::int32_t CountFromText(std::string_view text)
{
    const std::optional<std::int32_t> count = ParseCount(text);
    if (!count)
        throw EInvalidInteger(std::string(text));
    return *count;
}
