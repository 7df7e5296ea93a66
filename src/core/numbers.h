#pragma once

#include <array>
#include <limits>

// The longest list the program holds.
inline constexpr int MaxNumbers = 100000;

// Storage for one list: positions 0 .. MaxNumbers-1.
using TNumberArray = std::array<double, MaxNumbers>;

// Sums and number conversions round through the x87 extended format before they are stored as
// doubles; the results depend on that format.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format with a 64-bit significand");
