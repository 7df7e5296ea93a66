#pragma once

#include <string>

#include "core/numbers.h"

// Reads a text file of numbers into destination[0 ..] and returns how many it stored (at most
// MaxNumbers). Throws EInOutError (with its code) or EOverflow; positions from the failing value
// on may then differ, and the file is closed on every path.
int LoadNumbers(const std::string& fileName, TNumberArray& destination);
