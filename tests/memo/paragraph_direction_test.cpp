/*
 * Checks the paragraph directions kept for a text buffer against a plain rescan of the same text.
 * Random edits go to a string and to the buffer alike, and the directions are then told what
 * changed. Answers remembered from before an edit must still match the rescan. A fixed example
 * covers letters inside isolates.
 */
#include "memo/paragraph_direction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The rule from scratch: the first letter of the paragraph outside isolates decides, Hebrew for
// right to left.
bool RightToLeftFromScratch(const std::u16string& t, size_t pos)
{
    // A position on a line break belongs to the paragraph that the break ends.
    size_t start = pos;
    while (start > 0 && t[start - 1] != u'\n' && t[start - 1] != u'\r')
        --start;
    // The depth of open isolates. A closing mark with none open is ignored, so the depth never
    // goes below 0.
    int isolates = 0;
    for (size_t i = start; i < t.size() && t[i] != u'\n' && t[i] != u'\r'; ++i) {
        if (t[i] == u'\u2067')
            ++isolates;
        else if (t[i] == u'\u2069' && isolates > 0)
            --isolates;
        else if (isolates == 0 && (t[i] == u'a' || t[i] == u'\u05D0'))
            return t[i] != u'a';
    }
    return false;
}

TEST(ParagraphDirections, EditsKeepWhatAFreshScanFinds)
{
    static const char16_t alphabet[] = u"a\u05D01 1 \n\r\u2067\u2069";
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        TextBuffer buffer;
        ParagraphDirections directions(buffer);
        for (int edit = 0; edit < 40; ++edit) {
            const size_t pos = rng() % (text.size() + 1);
            // At most two units, cut to what is left after pos.
            const size_t removed = std::min<size_t>(rng() % 3, text.size() - pos);
            std::u16string inserted;
            for (unsigned n = rng() % 4; n > 0; --n)
                inserted += alphabet[rng() % (sizeof alphabet / sizeof *alphabet - 1)];
            // Copied before the replacement, because Edited needs the removed text.
            const std::u16string gone = text.substr(pos, removed);
            text.replace(pos, removed, inserted);
            buffer.Erase(int64_t(pos), int64_t(removed));
            buffer.Insert(int64_t(pos), inserted);
            directions.Edited(int64_t(pos), gone, int64_t(inserted.size()));
            // Looked at in a random order, so that what is remembered differs from round to round.
            for (size_t i = 0; i <= text.size(); i += 1 + rng() % 3)
                ASSERT_EQ(directions.RightToLeft(int64_t(i)), RightToLeftFromScratch(text, i))
                    << "round " << round << " edit " << edit << " at " << i;
        }
    }
}

TEST(ParagraphDirections, IsolatedTextDoesNotDecide)
{
    TextBuffer buffer;
    buffer.Assign(u"1 \u2067\u05D0\u2069 a\n\u2066a\u2069\u05D0");
    ParagraphDirections directions(buffer);
    EXPECT_FALSE(directions.RightToLeft(0));
    // Offset 8 starts the second paragraph: its a is isolated, so the Hebrew letter at 11 decides.
    EXPECT_TRUE(directions.RightToLeft(8));
}

} // namespace
