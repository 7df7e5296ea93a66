#pragma once

#include <array>

// The longest list the program holds.
inline constexpr int MaxNumbers = 100000;

// Storage for one list: positions 0 .. MaxNumbers-1.
using TNumberArray = std::array<double, MaxNumbers>;
