#include "core/run_search.h"

#include <cassert>
#include <cmath>

#include "core/extended.h"
#include "core/failures.h"
#include "core/run_search_sum.h"

namespace {

// A position that no side scan records: every real position is at least 0.
constexpr int NoPosition = -1;

// first + second rounded to the 64-bit significand of the extended format, then to double when
// stored: in the hardware's format, or by the shorter way of doubles that gives the same bits.
inline double ExtendedSum(double first, double second)
{
#ifdef TARVEKO_HARDWARE_EXTENDED
    return ToDouble(Extended(first) + Extended(second));
#else
    return SumThroughExtended(first, second);
#endif
}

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

// ExtendedSum with the floating-point unit's failures.
double CheckedSum(double first, double second)
{
    const double sum = ExtendedSum(first, second);
    if (!std::isfinite(sum)) [[unlikely]]
        CheckNonFiniteSum(first, second, sum);
    return sum;
}

// One side scan: the running sum, and the sum nearest zero so far with the position it reached.
struct SideScan
{
    double sum = 0.0;
    double best = FarSum;
    int position = NoPosition;

    // best := NearerToZero(best, sum), and the position with it: a sum of at most the best's
    // magnitude replaces it, so on a tie the longer run wins. Written as one select for speed;
    // the same for every sum that is not NaN, and a NaN sum always fails the search.
    void Take(double newSum, int reached)
    {
        sum = newSum;
        const bool replaces = !(std::fabs(best) < std::fabs(sum));
        best = replaces ? sum : best;
        position = replaces ? reached : position;
    }
};

// The scans of the runs ending at mid (leftwards from mid to low) and of those starting at mid+1
// (rightwards to high), one addition after the other with every failure checked.
void ScanInOrder(const TNumberArray& numbers, int low, int mid, int high, SideScan& left,
                 SideScan& right)
{
    left = SideScan();
    for (int i = mid; i >= low; --i)
        left.Take(CheckedSum(left.sum, numbers[i]), i);
    right = SideScan();
    for (int j = mid + 1; j <= high; ++j)
        right.Take(CheckedSum(right.sum, numbers[j]), j);
}

// The same two scans, interleaved: their chains of additions are independent, and the extended
// additions are slow enough that running two at once nearly halves the time. A sum that is not
// finite may be a failure, which must be the first one in order, so the scans are then redone in
// order.
void Scan(const TNumberArray& numbers, int low, int mid, int high, SideScan& left, SideScan& right)
{
    const int rightLength = high - mid; // the left side is as long or one longer
    bool finite = true;
    for (int k = 0; k < rightLength; ++k) {
        left.Take(ExtendedSum(left.sum, numbers[mid - k]), mid - k);
        right.Take(ExtendedSum(right.sum, numbers[mid + 1 + k]), mid + 1 + k);
        finite &= std::isfinite(left.sum);
        finite &= std::isfinite(right.sum);
    }
    if (mid - rightLength >= low) {
        left.Take(ExtendedSum(left.sum, numbers[low]), low);
        finite &= std::isfinite(left.sum);
    }
    if (!finite) [[unlikely]]
        ScanInOrder(numbers, low, mid, high, left, right);
}

} // namespace

double NearerToZero(double first, double second)
{
    return std::fabs(first) < std::fabs(second) ? first : second;
}

double FindClosestRun(const TNumberArray& numbers, int low, int high, int& start, int& finish,
                      const MessagePump& pump)
{
    // Positions of the array; the scans' NoPosition and the midpoint's rounding rely on low >= 0.
    assert(low > high || (0 <= low && high < MaxNumbers));
    pump();
    if (low > high)
        return FarSum;
    if (low == high) {
        start = low;
        finish = low;
        return numbers[low];
    }
    const int mid = (low + high) / 2;

    SideScan left, right;
    Scan(numbers, low, mid, high, left, right);
    // A side whose every sum exceeded FarSum in magnitude has no run, so there is no crossing run.
    const bool crosses = left.position != NoPosition && right.position != NoPosition;
    const double crossing = crosses ? CheckedSum(left.best, right.best) : 0.0;

    int leftStart = 0, leftFinish = 0;
    const double leftResult = FindClosestRun(numbers, low, mid, leftStart, leftFinish, pump);
    int rightStart = 0, rightFinish = 0;
    const double rightResult =
        FindClosestRun(numbers, mid + 1, high, rightStart, rightFinish, pump);

    const double halves = NearerToZero(leftResult, rightResult);
    const double result = crosses ? NearerToZero(crossing, halves) : halves;
    // The positions of the candidate chosen: later matches overwrite earlier ones.
    if (crosses && result == crossing) {
        start = left.position;
        finish = right.position;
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
