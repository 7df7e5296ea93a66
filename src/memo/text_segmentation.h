#pragma once

#include "memo/text_buffer.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Unicode text segmentation of the control's UTF-16 text, by Qt's rules (QTextBoundaryFinder).
// Each function fills boundaries with text.size() + 1 flags: boundaries[i] tells whether a boundary
// lies before unit i. The text's two ends always count as boundaries.

// Where a line may break (the Unicode line-breaking rules, with Qt's dictionary for Thai).
void FindLineBreaks(std::u16string_view text, std::vector<uint8_t>& boundaries);
// Between grapheme clusters: what a user sees as one character.
void FindGraphemeBoundaries(std::u16string_view text, std::vector<uint8_t>& boundaries);
// Between sentences. Asked about the whole text at once: the rules look past the scripts' seams.
void FindSentenceBoundaries(std::u16string_view text, std::vector<uint8_t>& boundaries);

// The grapheme-cluster boundary before or after pos in the buffer (pos itself when there is none).
// CR LF is one cluster.
int64_t PreviousGraphemeBoundary(const TextBuffer& text, int64_t pos);
int64_t NextGraphemeBoundary(const TextBuffer& text, int64_t pos);
