#pragma once

#include <cstdint>
#include <string_view>

// The count field's text as a signed 32-bit integer: leading spaces, one optional sign, then
// decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after them.
// Throws EInvalidInteger with the whole text otherwise.
std::int32_t CountFromText(std::string_view text);
