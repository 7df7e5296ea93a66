#pragma once

#include "core/message_pump.h"
#include "core/numbers.h"

// The value of an empty range and the starting best of each side scan.
inline constexpr double FarSum = 1.7e38;

// first when |first| < |second|, otherwise second; the chosen operand itself.
double NearerToZero(double first, double second);

// The divide-and-conquer search for a run of numbers[low..high] whose sum lies near zero.
// Writes the run's first and last positions into start and finish and returns its sum; for
// low > high returns FarSum and leaves start and finish alone. Calls pump first in every call.
// Throws EOverflow or EInvalidFloatOperation when a sum leaves the double range.
double FindClosestRun(const TNumberArray& numbers, int low, int high, int& start, int& finish,
                      const MessagePump& pump);
