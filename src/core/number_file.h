#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/numbers.h"

// How far a load has come.
struct LoadProgress
{
    std::uint64_t bytesRead;
    int numbersRead;
};

// Called during a load at least every 64 KiB read and every 50 ms spent waiting for a pipe's
// writer; returns false to stop the load. It runs between reads, never inside a value's store.
using LoadProgressStep = std::function<bool(const LoadProgress&)>;

// A load stopped by its progress step. Not a failure: nothing is shown for it.
class LoadCancelled : public std::exception
{
  public:
    const char* what() const noexcept override { return "Load cancelled"; }
};

// Reads a text file of numbers into destination[0 ..] and returns how many it stored (at most
// MaxNumbers). Throws EInOutError (with its code), EOverflow, or LoadCancelled when progress asks
// to stop; positions from the failing value on may then differ, and the file is closed on every
// path.
int LoadNumbers(const std::string& fileName, TNumberArray& destination,
                const LoadProgressStep& progress = {});
