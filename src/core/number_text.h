#pragma once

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
