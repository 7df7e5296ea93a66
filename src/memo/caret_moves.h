#pragma once

#include "memo/text_buffer.h"

#include <cstdint>

// Caret positions over the text, without layout. Positions are UTF-16 offsets; a caret stops only
// between grapheme clusters (what a user sees as one character), and CR LF is one of them.

struct TextSpan
{
    int64_t from;
    int64_t to;
};

// One grapheme cluster to the left or right.
int64_t CharLeft(const TextBuffer& text, int64_t pos);
int64_t CharRight(const TextBuffer& text, int64_t pos);
// Where Backspace deletes back to: one code point (a surrogate pair, or CR LF), so that a mark can
// be taken off the letter it sits on, as in a stock text edit.
int64_t CodePointLeft(const TextBuffer& text, int64_t pos);
// Words as a multi-line edit moves by them: right goes to the start of the next word, left to
// the start of this or the previous word; a line break counts as a word of its own, and a line's
// start, before any spaces it starts with, is a stop.
int64_t WordLeft(const TextBuffer& text, int64_t pos);
int64_t WordRight(const TextBuffer& text, int64_t pos);
// What a double-click at pos selects: the line break at pos (CR LF whole), else the word that pos
// is in or starts, else the word before the spaces at pos; empty after spaces that end a line.
TextSpan WordAt(const TextBuffer& text, int64_t pos);

// The cluster boundary nearest to pos (the one before on a tie), where a caret may stand.
int64_t NearestCaretStop(const TextBuffer& text, int64_t pos);

// The units a screen reader reads the text by. Each kind cuts the whole text into spans without
// gaps, and these give the span that holds pos, for 0 <= pos < size. At the size they give the last
// span, or an empty one where an empty last line begins (after a line break that ends the text, or
// in an empty text); a character, none (an empty span at the size).
// The grapheme cluster: what the character moves step over.
TextSpan CharacterAt(const TextBuffer& text, int64_t pos);
// A word with the spaces after it, or a line break with them: what a word move to the right steps
// over, from where a word move to the left stops.
TextSpan WordUnitAt(const TextBuffer& text, int64_t pos);
// A sentence by the Unicode rules, within its paragraph.
TextSpan SentenceAt(const TextBuffer& text, int64_t pos);
// A line of the text with its line break; after a line break that ends the text, an empty one.
TextSpan ParagraphAt(const TextBuffer& text, int64_t pos);
