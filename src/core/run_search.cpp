#include "core/run_search.h"

#include <cmath>

#include "core/failures.h"

namespace {

// A position that no side scan records: every real position is at least 0.
constexpr int NoPosition = -1;

// A sum came out infinite or NaN: fails where the floating-point unit would trap. Finite operands
// whose sum overflows the double range give EOverflow, infinities of opposite sign give NaN and
// EInvalidFloatOperation; an infinite operand otherwise passes through silently.
[[gnu::noinline, gnu::cold]] void CheckNonFiniteSum(double first, double second, double sum)
{
    if (std::isnan(sum))
        throw EInvalidFloatOperation();
    if (std::isfinite(first) && std::isfinite(second))
        throw EOverflow();
}

// first + second rounded to the 64-bit significand of the x87 format, then to double when stored.
inline double Add(double first, double second)
{
    const long double extended = static_cast<long double>(first) + second;
    const double stored = static_cast<double>(extended);
    if (!std::isfinite(stored)) [[unlikely]]
        CheckNonFiniteSum(first, second, stored);
    return stored;
}

} // namespace

double NearerToZero(double first, double second)
{
    return std::fabs(first) < std::fabs(second) ? first : second;
}

double FindClosestRun(const TNumberArray& numbers, int low, int high, int& start, int& finish,
                      const MessagePump& pump)
{
    pump();
    if (low > high)
        return FarSum;
    if (low == high) {
        start = low;
        finish = low;
        return numbers[low];
    }
    const int mid = (low + high) / 2;

    // Side scans: the sum nearest zero of the runs ending at mid and of those starting at mid+1;
    // on equal magnitudes the longer run wins.
    double leftBest = FarSum;
    int leftPosition = NoPosition;
    double sum = 0.0;
    for (int i = mid; i >= low; --i) {
        sum = Add(sum, numbers[i]);
        leftBest = NearerToZero(leftBest, sum);
        if (leftBest == sum)
            leftPosition = i;
    }
    double rightBest = FarSum;
    int rightPosition = NoPosition;
    sum = 0.0;
    for (int j = mid + 1; j <= high; ++j) {
        sum = Add(sum, numbers[j]);
        rightBest = NearerToZero(rightBest, sum);
        if (rightBest == sum)
            rightPosition = j;
    }
    // A side whose every sum exceeded FarSum in magnitude has no run, so there is no crossing run.
    const bool crosses = leftPosition != NoPosition && rightPosition != NoPosition;
    const double crossing = crosses ? Add(leftBest, rightBest) : 0.0;

    int leftStart = 0, leftFinish = 0;
    const double leftResult = FindClosestRun(numbers, low, mid, leftStart, leftFinish, pump);
    int rightStart = 0, rightFinish = 0;
    const double rightResult =
        FindClosestRun(numbers, mid + 1, high, rightStart, rightFinish, pump);

    const double halves = NearerToZero(leftResult, rightResult);
    const double result = crosses ? NearerToZero(crossing, halves) : halves;
    // The positions of the candidate chosen: later matches overwrite earlier ones.
    if (crosses && result == crossing) {
        start = leftPosition;
        finish = rightPosition;
    }
    if (result == leftResult) {
        start = leftStart;
        finish = leftFinish;
    }
    if (result == rightResult) {
        start = rightStart;
        finish = rightFinish;
    }
    return result;
}
