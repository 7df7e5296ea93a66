#pragma once

#include "memo/text_buffer.h"

#include <cstdint>

// Caret positions over the text, without layout or Qt. Positions are UTF-16 offsets; no step
// lands inside a surrogate pair or between the CR and LF of one line break.

struct TextSpan
{
    int64_t from;
    int64_t to;
};

// One character to the left or right; a surrogate pair and CR LF are one character.
int64_t CharLeft(const TextBuffer& text, int64_t pos);
int64_t CharRight(const TextBuffer& text, int64_t pos);
// Words as a multi-line edit moves by them: right goes to the start of the next word, left to
// the start of this or the previous word; a line break counts as a word of its own.
int64_t WordLeft(const TextBuffer& text, int64_t pos);
int64_t WordRight(const TextBuffer& text, int64_t pos);
// The word, run of spaces or line break at pos (at the end: the one before it); empty when the
// text is.
TextSpan WordAt(const TextBuffer& text, int64_t pos);
