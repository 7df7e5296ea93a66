#include "memo/text_buffer.h"
#include "memo/wrap_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
// Widths that differ per character, so that breaks depend on the exact text.
double TestWidth(std::u16string_view s, double = 0)
{
    double w = 0;
    for (char16_t c : s)
        w += c == u' ' ? 3 : 4 + c % 5;
    return w;
}

bool IsBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// The wrap computed from scratch, straight from the rules.
std::vector<int64_t> WrapFromScratch(const std::u16string& t, double width)
{
    const int64_t n = int64_t(t.size());
    std::vector<int64_t> starts{0};
    int64_t s = 0;
    for (;;) {
        int64_t i = s, next = -1;
        double x = 0;
        while (i < n) {
            const char16_t c = t[size_t(i)];
            if (IsBreak(c)) {
                next = c == u'\r' && i + 1 < n && t[size_t(i + 1)] == u'\n' ? i + 2 : i + 1;
                break;
            }
            if (c == u' ') {
                x += TestWidth(u" ");
                ++i;
                continue;
            }
            int64_t j = i;
            while (j < n && t[size_t(j)] != u' ' && !IsBreak(t[size_t(j)]))
                ++j;
            const double w = TestWidth(std::u16string_view(t).substr(size_t(i), size_t(j - i)));
            if (x + w <= width) {
                x += w;
                i = j;
                continue;
            }
            if (i > s) {
                next = i;
                break;
            }
            int64_t k = i;
            double acc = 0;
            while (k < j) {
                acc += TestWidth(std::u16string_view(t).substr(size_t(k), 1));
                if (acc > width && k > i)
                    break;
                ++k;
            }
            if (k < j) {
                next = k;
                break;
            }
            x += w;
            i = j;
        }
        if (next < 0)
            return starts;
        starts.push_back(next);
        s = next;
    }
}

std::vector<int64_t> Starts(const WrapLayout& layout)
{
    std::vector<int64_t> v;
    for (int64_t i = 0; i < layout.LineCount(); ++i)
        v.push_back(layout.LineStart(i));
    return v;
}

std::u16string RandomPiece(std::mt19937& rng, int maxLength)
{
    static const char16_t alphabet[] = u"ab-1 2 3   xyzwq\n\r";
    std::uniform_int_distribution<int> length(1, maxLength);
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    std::u16string s;
    for (int i = length(rng); i > 0; --i)
        s += alphabet[pick(rng)];
    return s;
}
} // namespace

TEST(WrapLayout, IncrementalWrapMatchesWrapFromScratch)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        TextBuffer buffer;
        std::u16string mirror;
        WrapLayout layout(buffer, TestWidth);
        double width = 30 + seed * 3;
        layout.SetWidth(width);
        for (int step = 0; step < 300; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            const int64_t size = int64_t(mirror.size());
            if (op < 5) {
                // Mostly short appends, now and then a long word.
                const std::u16string piece =
                    op == 0 ? std::u16string(size_t(rng() % 40 + 1), u'w') : RandomPiece(rng, 6);
                buffer.Insert(size, piece);
                mirror += piece;
                layout.Appended(size);
            } else if (op < 7) {
                layout.Settle();
                const int64_t pos = std::uniform_int_distribution<int64_t>(0, size)(rng);
                const std::u16string piece = RandomPiece(rng, 8);
                buffer.Insert(pos, piece);
                mirror.insert(size_t(pos), piece);
                layout.Edited(pos, 0, int64_t(piece.size()));
            } else if (op < 9 && size > 0) {
                layout.Settle();
                const int64_t pos = std::uniform_int_distribution<int64_t>(0, size - 1)(rng);
                const int64_t count =
                    std::min<int64_t>(size - pos, std::uniform_int_distribution<int>(1, 12)(rng));
                buffer.Erase(pos, count);
                mirror.erase(size_t(pos), size_t(count));
                layout.Edited(pos, count, 0);
            } else {
                width = std::uniform_int_distribution<int>(5, 120)(rng);
                layout.SetWidth(width);
            }
            // The lines are looked at only now and then, so appends pile up unwrapped before
            // the look, an edit or a new width.
            if (rng() % 3 != 0 && step + 1 < 300)
                continue;
            ASSERT_EQ(buffer.Substring(0, buffer.Size()), mirror) << "seed " << seed;
            ASSERT_EQ(Starts(layout), WrapFromScratch(mirror, width))
                << "seed " << seed << " step " << step << " op " << op << " text ["
                << std::string(mirror.begin(), mirror.end()) << "]";
        }
    }
}

TEST(WrapLayout, LineGeometry)
{
    TextBuffer buffer;
    buffer.Assign(u"aa bb\r\ncc\ndd ee ff");
    WrapLayout layout(buffer, [](std::u16string_view s, double) { return double(s.size()); });
    layout.SetWidth(5);
    // "aa bb" + CR LF, "cc" + LF, then "dd ee " wraps before "ff".
    ASSERT_EQ(Starts(layout), (std::vector<int64_t>{0, 7, 10, 16}));
    EXPECT_EQ(layout.LineEnd(0), 5);
    EXPECT_EQ(layout.LineEnd(1), 9);
    EXPECT_EQ(layout.LineEnd(2), 16);
    EXPECT_EQ(layout.LineLimit(3), 18);
    EXPECT_EQ(layout.LineOf(6), 0);
    EXPECT_EQ(layout.LineOf(16), 3);
}

TEST(WrapLayout, AWordWiderThanTheLineBreaksBetweenSurrogatePairs)
{
    // Every code unit 5 wide: a pair is 10, so a unit-wise fit would cut pairs in half.
    const auto width = [](std::u16string_view s, double) { return 5.0 * double(s.size()); };
    struct Case
    {
        std::u16string_view text;
        double width;
        std::vector<int64_t> starts;
    } cases[] = {
        {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", 25, {0, 4, 8}},
        {u"a\U0001F600\U0001F600b", 12, {0, 1, 3, 5}},
        // Narrower than one pair: still a whole pair per line.
        {u"\U0001F600\U0001F600", 4, {0, 2}},
    };
    for (const Case& c : cases) {
        TextBuffer buffer;
        buffer.Assign(c.text);
        WrapLayout layout(buffer, width);
        layout.SetWidth(c.width);
        EXPECT_EQ(Starts(layout), c.starts) << c.width;
    }
}

TEST(WrapLayout, AVeryLongWordIsMeasuredOnlyAsFarAsEachLineReaches)
{
    // Words longer than the wrap measures whole, with surrogate pairs at every offset, wrapped as
    // the rules say; and measured in time proportional to their length, not its square.
    std::u16string text;
    for (const int length : {1500, 20'000, 1025, 257, 9000}) {
        for (int i = 0; i < length; ++i)
            text += i % 97 == 96 ? std::u16string(u"\U0001F600") : std::u16string(1, u'a' + i % 7);
        text += u"  ";
    }
    TextBuffer buffer;
    buffer.Assign(text);
    int64_t measured = 0;
    WrapLayout layout(buffer, [&measured](std::u16string_view s, double) {
        measured += int64_t(s.size());
        return TestWidth(s);
    });
    layout.SetWidth(400);
    EXPECT_EQ(Starts(layout), WrapFromScratch(text, 400));
    EXPECT_LT(measured, 10 * int64_t(text.size()));
}
