#pragma once

#include <cstdint>

// The program's random generator: a 32-bit linear congruential sequence.
class RandomGenerator
{
  public:
    explicit RandomGenerator(std::uint32_t seed = 0) : state_(seed) {}

    void Seed(std::uint32_t seed) { state_ = seed; }
    std::uint32_t State() const { return state_; }

    // Advances the state and returns it divided by 2^32: a fraction in [0, 1).
    double NextFraction();

  private:
    std::uint32_t state_;
};

// A random whole number from -1000 to 999 made from a draw: Trunc(fraction * 2000) - 1000.
double FillValueFromFraction(double fraction);
