#pragma once

#include "core/message_pump.h"
#include "core/numbers.h"
#include "core/text_lines.h"

// Writes values 0 .. count-1 into lines as " " + NumberText(value) each, after emptying them.
// A pump step comes before every value; each value is read and appended after its step, so
// changes made during a step show in what follows. Throws EInvalidOperation when the control
// refuses more text, leaving the values printed so far.
void PrintNumbers(const TNumberArray& values, int count, TextLines& lines, const MessagePump& pump);
