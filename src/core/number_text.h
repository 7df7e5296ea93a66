#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The decimal separator of the user's regional settings: one Unicode character, UTF-8 encoded.
extern std::string DecimalSymbol;

// Sets DecimalSymbol from the regional setting: that character when the setting is exactly one
// character, "." otherwise.
void SetDecimalSymbol(std::u32string_view setting);

// The one text form of a real number: 15 significant digits, general notation, DecimalSymbol as
// the separator; 1 to 22 characters.
std::string NumberText(double value);

// The most bytes a NumberText takes: 21 ASCII characters and DecimalSymbol, of up to 4.
constexpr std::size_t MaxNumberTextBytes = 25;
// Writes NumberText(value) to out, which has room for MaxNumberTextBytes, with no allocation;
// returns the end of what it wrote.
char* WriteNumberText(double value, char* out);
