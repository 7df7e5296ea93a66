#include "core/number_printer.h"

#include "core/number_text.h"

#include <algorithm>
#include <string>

void PrintNumbers(const TNumberArray& values, int count, TextLines& lines, const MessagePump& pump)
{
    lines.Clear();
    // The array holds MaxNumbers values; a larger count never reads past it.
    const int last = std::min(count, MaxNumbers);
    std::string piece;
    for (int k = 0; k < last; ++k) {
        pump();
        // Read after the step: a command run inside it may have changed the list.
        piece.assign(1, ' ');
        piece += NumberText(values[static_cast<std::size_t>(k)]);
        lines.Append(piece);
    }
}
