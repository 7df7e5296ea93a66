#include "memo/caret_moves.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TextBuffer Buffer(std::u16string_view text)
{
    TextBuffer buffer;
    buffer.Assign(text);
    return buffer;
}

// A surrogate pair (U+1F600) and CR LF, each one character.
constexpr char16_t Pair[] = u"a\U0001F600b";
constexpr char16_t Crlf[] = u"ab\r\ncd";

struct StepCase
{
    std::u16string_view text;
    int64_t pos, left, right;
};
using Step = int64_t (*)(const TextBuffer&, int64_t);

// Both directions of one kind of step, over a table.
void ExpectSteps(Step left, Step right, std::initializer_list<StepCase> cases)
{
    for (const StepCase& c : cases) {
        const TextBuffer text = Buffer(c.text);
        EXPECT_EQ(left(text, c.pos), c.left) << c.pos;
        EXPECT_EQ(right(text, c.pos), c.right) << c.pos;
    }
}
} // namespace

TEST(CaretMoves, CharacterStepsKeepGraphemeClustersWhole)
{
    ExpectSteps(CharLeft, CharRight,
                {
                    {u"Cafe\u0301!", 3, 2, 5}, // a letter with its accent
                    {u"Cafe\u0301!", 5, 3, 6},
                    {u"a\u0308\u0304b", 3, 0, 4},                              // two marks
                    {u"x\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, 0, 9}, // a family
                    {u"x\U0001F468\u200D\U0001F469\u200D\U0001F467", 9, 1, 9},
                    {u"\U0001F1EB\U0001F1EE\U0001F1EB\U0001F1EE", 4, 0, 8}, // two flags
                    {u"1\uFE0F\u20E3 ", 0, 0, 3},                           // a keycap
                });
}

TEST(CaretMoves, BackspaceTakesOneCodePoint)
{
    const auto backspace = [](std::u16string_view text, int64_t pos) {
        return CodePointLeft(Buffer(text), pos);
    };
    EXPECT_EQ(backspace(u"e\u0301", 2), 1);
    EXPECT_EQ(backspace(u"a\U0001F600", 3), 1);
    EXPECT_EQ(backspace(Crlf, 4), 2);
    EXPECT_EQ(backspace(u"\xDC00\xD800", 2), 1);
    EXPECT_EQ(backspace(u"", 0), 0);
}

TEST(CaretMoves, CharacterStepsKeepSurrogatePairsAndCrLfWhole)
{
    ExpectSteps(CharLeft, CharRight,
                {
                    {Pair, 0, 0, 1},
                    {Pair, 1, 0, 3}, // before the pair: right goes over both units
                    {Pair, 3, 1, 4}, // after the pair: left goes over both units
                    {Pair, 4, 3, 4},
                    {Crlf, 2, 1, 4}, // before CR LF
                    {Crlf, 4, 2, 5}, // after CR LF
                    {u"\r\r\n", 1, 0, 3},
                    {u"\n\r", 1, 0, 2},         // LF CR is two line breaks
                    {u"\xDC00\xD800", 1, 0, 2}, // unpaired halves are characters of their own
                    {u"", 0, 0, 0},
                });
}

TEST(CaretMoves, WordSteps)
{
    ExpectSteps(WordLeft, WordRight,
                {
                    {u" 12 345 6", 0, 0, 1},
                    {u" 12 345 6", 2, 1, 4}, // inside a word: its start, the next word's start
                    {u" 12 345 6", 4, 1, 8}, // at a word's start: the word before
                    {u" 12 345 6", 9, 8, 9},
                    {u"ab\tcd", 0, 0, 3},    // a tab separates words
                    {u"ab \r\ncd", 2, 0, 3}, // right stops before the line break
                    {u"ab \r\ncd", 3, 0, 5}, // the line break is a word of its own, CR LF whole
                    {u"ab \r\ncd", 5, 3, 7},
                    {u"ab \r\n  cd", 5, 3, 7}, // spaces after a line break are skipped to the right
                    {u"ab\n  cd", 2, 0, 3},    // from a line break: the next line's start
                    {u"ab\n  cd", 5, 3, 7},    // back over those spaces: that start
                });
}

TEST(CaretMoves, WordAtAPoint)
{
    struct Case
    {
        std::u16string_view text;
        int64_t pos, from, to;
    } cases[] = {
        {u" 7 2 -2 9", 6, 5, 7}, // the word
        {u" 7 2 -2 9", 5, 5, 7}, // at its start
        {u"ab  \t cd", 3, 0, 2}, // in spaces and tabs: the word before
        {u"ab  \t cd", 6, 6, 8},
        {u"ab ", 3, 3, 3}, // after spaces at the end: nothing
        {u"ab \ncd", 3, 3, 4},
        {u"ab\r\ncd", 2, 2, 4}, // a line break alone, CR LF whole from either unit
        {u"ab\r\ncd", 3, 2, 4},
        {u"a\n\ncd", 1, 1, 2},
        {u"ab cd", 5, 3, 5}, // at the end: the word before
        {u"a\U0001F600b c", 1, 0, 4},
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TextSpan word = WordAt(Buffer(c.text), c.pos);
        EXPECT_EQ(word.from, c.from) << c.pos;
        EXPECT_EQ(word.to, c.to) << c.pos;
    }
}
