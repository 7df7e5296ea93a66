#pragma once

#include "memo/text_buffer.h"

#include <cstdint>
#include <map>
#include <string_view>

// The direction of each paragraph (text between line breaks), from its first strong character
// as the Unicode bidirectional algorithm finds it (isolates skipped); left to right without one.
//
// Paragraphs are scanned once and remembered, and edits keep what they leave true: typing into a
// long paragraph without a strong character (a print of numbers) scans only what was typed.
class ParagraphDirections
{
  public:
    explicit ParagraphDirections(const TextBuffer& text) : text_(text) {}

    // The direction of the paragraph that holds pos.
    bool RightToLeft(int64_t pos) const;

    // [pos, pos + removed) of the old text, which is given, was replaced by inserted units.
    void Edited(int64_t pos, std::u16string_view removed, int64_t inserted);
    void Clear() { paragraphs_.clear(); }

  private:
    struct Paragraph
    {
        // Where its line break, or the text's end, stands.
        int64_t end;
        // Its first strong character, or -1.
        int64_t strong;
        bool rightToLeft;
        // Whether an isolate starts or ends before that character.
        bool isolates;
    };
    // The first strong character in [from, to), or -1; the direction it gives, and whether an
    // isolate started or ended before it.
    int64_t FindStrong(int64_t from, int64_t to, bool* rightToLeft, bool* isolated) const;

    const TextBuffer& text_;
    // By the paragraph's start.
    mutable std::map<int64_t, Paragraph> paragraphs_;
};
