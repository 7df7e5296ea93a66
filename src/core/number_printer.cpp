#include "core/number_printer.h"

#include "core/number_text.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace {

// The offset just after the n-th space of text, or its end when it has fewer; 0 when n <= 0.
std::size_t AfterSpace(std::u16string_view text, long long n)
{
    std::size_t after = 0;
    for (long long seen = 0; seen < n; ++seen) {
        const std::size_t at = text.find(u' ', after);
        if (at == std::u16string_view::npos)
            return text.size();
        after = at + 1;
    }
    return after;
}

} // namespace

void PrintNumbers(const TNumberArray& values, int count, TextLines& lines, const MessagePump& pump)
{
    lines.Clear();
    // The array holds MaxNumbers values; a larger count never reads past it.
    const int last = std::min(count, MaxNumbers);
    // One value's piece at a time, built on the stack: a print allocates nothing per value.
    char piece[1 + MaxNumberTextBytes];
    piece[0] = ' ';
    for (int k = 0; k < last; ++k) {
        pump();
        // Read after the step: a command run inside it may have changed the list.
        const char* end = WriteNumberText(values[static_cast<std::size_t>(k)], piece + 1);
        lines.Append(std::string_view(piece, static_cast<std::size_t>(end - piece)));
    }
}

TextRange RunSelection(std::u16string_view text, int start, int finish)
{
    assert(0 <= start && start <= finish);
    // Counted in 64 bits: finish + 2 overflows an int for the largest positions.
    return {AfterSpace(text, static_cast<long long>(start) + 1),
            AfterSpace(text, static_cast<long long>(finish) + 2)};
}
