#pragma once

#include "core/message_pump.h"
#include "core/numbers.h"
#include "core/text_lines.h"

#include <cstddef>
#include <string_view>

// Writes values 0 .. count-1 into lines as " " + NumberText(value) each, after emptying them.
// A pump step comes before every value; each value is read and appended after its step, so
// changes made during a step show in what follows. Throws EInvalidOperation when the control
// refuses more text, leaving the values printed so far.
void PrintNumbers(const TNumberArray& values, int count, TextLines& lines, const MessagePump& pump);

// A stretch of the output text, as offsets in UTF-16 code units (how the control counts).
struct TextRange
{
    std::size_t start;
    std::size_t end;
};

// The text of the run of values start .. finish, found by the inverse of the layout above: from
// just after the (start+1)-th space to just after the (finish+2)-th, either one the end of the
// text where its spaces run out. Counts the spaces of whatever the text holds, the user's edits
// included.
TextRange RunSelection(std::u16string_view text, int start, int finish);
