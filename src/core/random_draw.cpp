#include "core/random_draw.h"

#include <cmath>

double RandomGenerator::NextFraction()
{
    state_ = state_ * 134775813u + 1u; // unsigned arithmetic wraps mod 2^32
    return static_cast<double>(state_) / 4294967296.0;
}

double FillValueFromFraction(double fraction)
{
    // fraction is a multiple of 2^-32 below 1, so the product and the difference are exact.
    return std::trunc(fraction * 2000) - 1000;
}
