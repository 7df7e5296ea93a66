#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/number_text.h"

// An independent statement of the rule on digit strings: the exactly rounded 18-digit form from
// to_chars, half up on the 16th digit, trailing zeros dropped, the layout by the exponent, with
// DecimalSymbol as the separator. Shared by the test and the fuzz target.
inline std::string ReferenceText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    char buffer[40];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                              std::chars_format::scientific, 17)
                    .ptr;
    const std::string sci(buffer, end);
    std::string digits = sci.substr(0, 1) + sci.substr(2, 14);
    int exponent = std::stoi(sci.substr(sci.find('e') + 1)) + 1;
    if (sci[16] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i < 0) {
            digits.assign(1, '1').append(14, '0');
            ++exponent;
        } else {
            ++digits[i];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const int k = static_cast<int>(digits.size());
    std::string text = value < 0 ? "-" : "";
    if (exponent >= 1 && exponent <= 15) {
        text.append(digits, 0, std::min(k, exponent));
        text.append(std::max(exponent - k, 0), '0');
        if (k > exponent)
            text.append(DecimalSymbol).append(digits, exponent);
    } else if (exponent >= -3 && exponent <= 0) {
        text.append("0").append(DecimalSymbol).append(-exponent, '0').append(digits);
    } else {
        text.append(digits, 0, 1);
        if (k > 1)
            text.append(DecimalSymbol).append(digits, 1);
        text.append("E").append(std::to_string(exponent - 1));
    }
    return text;
}
