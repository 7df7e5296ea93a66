#include "memo/text_buffer.h"
#include "memo/text_segmentation.h"
#include "memo/wrap_layout.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {
// Widths that differ per character, so that breaks depend on the exact text; combining marks
// have none, as in a font.
double TestWidth(std::u16string_view s, double = 0)
{
    double w = 0;
    for (char16_t c : s)
        w += c == u' ' ? 3 : c >= 0x0300 && c < 0x0370 ? 0 : 4 + c % 5;
    return w;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// The rules of a wrap: where lines may break and where clusters end.
struct Rules
{
    WrapLayout::BoundaryFunction lineBreaks;
    WrapLayout::BoundaryFunction graphemes;
};

// A break after every run of spaces, a cluster per unit but for surrogate pairs and CR LF: the
// rules of plain text, spelt out without Qt.
void SpaceBreaks(std::u16string_view t, std::vector<uint8_t>& b)
{
    b.assign(t.size() + 1, 0);
    b.front() = b.back() = 1;
    for (size_t i = 1; i < t.size(); ++i)
        b[i] = IsSpace(t[i - 1]) && !IsSpace(t[i]);
}
void UnitClusters(std::u16string_view t, std::vector<uint8_t>& b)
{
    b.assign(t.size() + 1, 1);
    for (size_t i = 1; i < t.size(); ++i)
        b[i] = !(t[i - 1] == u'\r' && t[i] == u'\n') &&
               !(t[i - 1] >= 0xD800 && t[i - 1] < 0xDC00 && t[i] >= 0xDC00 && t[i] < 0xE000);
}
const Rules SpaceRules{SpaceBreaks, UnitClusters};
const Rules QtRules{FindLineBreaks, FindGraphemeBoundaries};

// The wrap computed from scratch, straight from the rules asked over the whole text: greedy
// segments from break to break, the spaces at their end hanging, a segment wider than the line
// cut between clusters.
std::vector<int64_t> WrapFromScratch(const std::u16string& t, double width,
                                     const Rules& rules = SpaceRules)
{
    const int64_t n = int64_t(t.size());
    std::vector<uint8_t> breaks, clusters;
    rules.lineBreaks(t, breaks);
    rules.graphemes(t, clusters);
    const auto w = [&t](int64_t from, int64_t to) {
        return TestWidth(std::u16string_view(t).substr(size_t(from), size_t(to - from)));
    };
    std::vector<int64_t> starts{0};
    int64_t s = 0;
    for (;;) {
        int64_t i = s, next = -1;
        double x = 0;
        while (i < n) {
            if (IsBreak(t[size_t(i)])) {
                next =
                    t[size_t(i)] == u'\r' && i + 1 < n && t[size_t(i + 1)] == u'\n' ? i + 2 : i + 1;
                break;
            }
            int64_t j = i + 1;
            while (j < n && !breaks[size_t(j)] && !IsBreak(t[size_t(j)]))
                ++j;
            int64_t content = j;
            while (content > i && IsSpace(t[size_t(content - 1)]))
                --content;
            const double spaces = w(content, j);
            if (x + w(i, content) <= width) {
                x += w(i, content) + spaces;
                i = j;
                continue;
            }
            if (i > s) {
                next = i;
                break;
            }
            int64_t k = i;
            double acc = 0;
            while (k < content) {
                int64_t k2 = k + 1;
                while (k2 < n && !clusters[size_t(k2)])
                    ++k2;
                acc += w(k, k2);
                if (acc > width && k > i)
                    break;
                k = k2;
            }
            if (k < content) {
                next = k;
                break;
            }
            x += w(i, content) + spaces;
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

// Text of many scripts, of numbers as the print writes them, and of clusters that a unit-wise or
// space-wise wrap would get wrong.
std::u16string RandomWorldPiece(std::mt19937& rng, int maxLength)
{
    static const std::u16string_view tokens[] = {
        u" ",
        u" ",
        u" ",
        u"\r\n",
        u"\n",
        u"\r",
        u"\u2028",
        u"\u2029",
        u"\t",
        u"\u200B",
        u"abc",
        u"Cafe\u0301",
        u"a\u0308\u0304",
        u"-1.5E-0010",
        u"2.5E+0300",
        u"+7",
        u"3,25",
        u"-INF",
        u"e-mail",
        u"(x)",
        u"\"q\"",
        u"\u0645\u0631\u062D\u0628\u0627",             // Arabic
        u"\u05E9\u05DC\u05D5\u05DD 12",                // Hebrew with digits
        u"\u0928\u092E\u0938\u094D\u0924\u0947",       // Devanagari with a virama
        u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", // Thai, no spaces between words
        u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A", // Thai with tone marks
        u"\u4E2D\u6587\u5B57\u3002",                                     // CJK
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467",                   // a family
        u"\U0001F1EB\U0001F1EE",
        u"1\uFE0F\u20E3",
        u"\U0001F44D\U0001F3FD",
    };
    std::uniform_int_distribution<int> length(1, maxLength);
    std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
    std::u16string s;
    for (int i = length(rng); i > 0; --i)
        s += tokens[pick(rng)];
    return s;
}

// Edits as a user makes them never split a surrogate pair (a lone half is a text of its own,
// on which Qt's rules depend on more than the context the wrap gives them).
int64_t CodePointStart(const std::u16string& t, int64_t pos)
{
    return pos > 0 && pos < int64_t(t.size()) && t[size_t(pos)] >= 0xDC00 &&
                   t[size_t(pos)] < 0xE000 && t[size_t(pos - 1)] >= 0xD800 &&
                   t[size_t(pos - 1)] < 0xDC00
               ? pos - 1
               : pos;
}

using PieceFunction = std::u16string (*)(std::mt19937&, int);

// A run of count units of c, after first if it is given.
std::u16string LongRun(char16_t c, size_t count, char16_t first = 0)
{
    std::u16string s(first ? 1 : 0, first);
    return s + std::u16string(count, c);
}

// The line that holds pos in a wrap given by its starts.
std::pair<int64_t, int64_t> LineAround(const std::vector<int64_t>& starts, int64_t pos,
                                       int64_t size)
{
    const auto it = std::upper_bound(starts.begin(), starts.end(), pos) - 1;
    return {*it, it + 1 == starts.end() ? size : *(it + 1)};
}

// Random appends, edits and width changes; now and then the incremental wrap is compared with
// the wrap from scratch. With a horizon of a few lines, edits leave text pending: then lines at
// random places are asked for, or a slice of it wrapped, before the whole is compared.
void CheckIncrementalWrap(const Rules& rules, PieceFunction randomPiece, char16_t longLetter,
                          int64_t horizon = 64)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        TextBuffer buffer;
        std::u16string mirror;
        WrapLayout layout(buffer, TestWidth, rules.lineBreaks, rules.graphemes);
        layout.SetHorizon(horizon);
        double width = 30 + seed * 3;
        layout.SetWidth(width);
        for (int step = 0; step < 300; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            const int64_t size = int64_t(mirror.size());
            if (op < 5) {
                // Mostly short appends, now and then a long word, seldom one longer than the
                // wrap measures whole, of Latin letters (Thai words over so long a run depend on
                // more context than the wrap gives the rules) or of one letter and its marks,
                // which have no width.
                const std::u16string piece = op != 0          ? randomPiece(rng, 6)
                                             : rng() % 8 != 0 ? LongRun(longLetter, rng() % 40 + 1)
                                             : rng() % 2 != 0
                                                 ? LongRun(u'w', rng() % 500 + 1025)
                                                 : LongRun(u'\u0301', rng() % 200 + 1024, u'w');
                buffer.Insert(size, piece);
                mirror += piece;
                layout.Appended(size);
            } else if (op < 7) {
                layout.Settle();
                const int64_t pos =
                    CodePointStart(mirror, std::uniform_int_distribution<int64_t>(0, size)(rng));
                const std::u16string piece = randomPiece(rng, 8);
                buffer.Insert(pos, piece);
                mirror.insert(size_t(pos), piece);
                layout.Edited(pos, 0, int64_t(piece.size()));
            } else if (op < 9 && size > 0) {
                layout.Settle();
                const int64_t pos = CodePointStart(
                    mirror, std::uniform_int_distribution<int64_t>(0, size - 1)(rng));
                const int64_t count =
                    CodePointStart(
                        mirror, std::min<int64_t>(
                                    size, pos + std::uniform_int_distribution<int>(1, 12)(rng))) -
                    pos;
                buffer.Erase(pos, count);
                mirror.erase(size_t(pos), size_t(count));
                layout.Edited(pos, count, 0);
            } else {
                width = std::uniform_int_distribution<int>(5, 120)(rng);
                layout.SetWidth(width);
            }
            if (layout.HasPending() && rng() % 2 == 0) {
                if (rng() % 3 == 0) {
                    layout.WrapPending(int64_t(rng() % 40 + 1));
                } else {
                    // The line at a place in pending text is the full wrap's.
                    const int64_t now = int64_t(mirror.size());
                    const int64_t pos = std::uniform_int_distribution<int64_t>(0, now)(rng);
                    const int64_t line = layout.LineOf(pos);
                    const std::pair<int64_t, int64_t> got{layout.LineStart(line),
                                                          layout.LineLimit(line)};
                    ASSERT_EQ(got, LineAround(WrapFromScratch(mirror, width, rules), pos, now))
                        << "pos " << pos << ", seed " << seed << " step " << step;
                }
            }
            // The lines are looked at only now and then, so appends pile up unwrapped before
            // the look, an edit or a new width.
            if (rng() % 3 != 0 && step + 1 < 300)
                continue;
            ASSERT_EQ(buffer.Substring(0, buffer.Size()), mirror) << "seed " << seed;
            const std::vector<int64_t> expected = WrapFromScratch(mirror, width, rules);
            const std::vector<int64_t> starts = Starts(layout);
            const auto differ =
                std::mismatch(starts.begin(), starts.end(), expected.begin(), expected.end());
            std::string near;
            if (differ.first != starts.end() && getenv("DUMP")) {
                FILE* f = fopen(getenv("DUMP"), "wb");
                fwrite(mirror.data(), 2, mirror.size(), f);
                fclose(f);
                fprintf(stderr, "rules %s width %g\n", &rules == &QtRules ? "qt" : "space", width);
            }
            if (differ.first != starts.end())
                near = "first difference at " + std::to_string(*differ.first) + ", model " +
                       (differ.second != expected.end() ? std::to_string(*differ.second) : "none");
            ASSERT_EQ(starts, expected)
                << near << ", seed " << seed << " step " << step << " op " << op << " width "
                << width << " text [" << QString::fromStdU16String(mirror).toStdString() << "]";
        }
    }
}
} // namespace

TEST(WrapLayout, IncrementalWrapMatchesWrapFromScratch)
{
    CheckIncrementalWrap(SpaceRules, RandomPiece, u'w');
    // Qt's rules, which the plain text's shortcut must agree with, over the world's text.
    CheckIncrementalWrap(QtRules, RandomPiece, u'w');
    CheckIncrementalWrap(QtRules, RandomWorldPiece, u'\u0E01');
}

// Edits that wrap only a line or two past them leave the rest pending; whatever is asked for
// then, and the whole once wrapped, is the wrap from scratch.
TEST(WrapLayout, PendingTextWrapsAsTheFullWrap)
{
    for (int64_t horizon : {1, 3})
        CheckIncrementalWrap(SpaceRules, RandomPiece, u'w', horizon);
    CheckIncrementalWrap(QtRules, RandomWorldPiece, u'\u0E01', 2);
}

TEST(WrapLayout, LineGeometry)
{
    TextBuffer buffer;
    buffer.Assign(u"aa bb\r\ncc\ndd ee ff");
    WrapLayout layout(
        buffer, [](std::u16string_view s, double) { return double(s.size()); }, SpaceBreaks,
        UnitClusters);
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
        WrapLayout layout(buffer, width, FindLineBreaks, FindGraphemeBoundaries);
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
    WrapLayout layout(
        buffer,
        [&measured](std::u16string_view s, double) {
            measured += int64_t(s.size());
            return TestWidth(s);
        },
        FindLineBreaks, FindGraphemeBoundaries);
    layout.SetWidth(400);
    EXPECT_EQ(Starts(layout), WrapFromScratch(text, 400, QtRules));
    EXPECT_LT(measured, 10 * int64_t(text.size()));
}

TEST(WrapLayout, FlagsInARunLongerThanTheRulesContextStayWhole)
{
    // Regional indicators pair up into flags from the start of their run: a wrap that asks the
    // rules about a window inside the run must pair them as over the whole text.
    std::u16string text;
    for (int i = 0; i < 840; ++i)
        text += i % 3 == 0 ? u"\U0001F1EB\U0001F1EE" : u"\U0001F1E9\U0001F1EA";
    TextBuffer buffer;
    buffer.Assign(text);
    WrapLayout layout(buffer, TestWidth, FindLineBreaks, FindGraphemeBoundaries);
    layout.SetWidth(300);
    const std::vector<int64_t> starts = Starts(layout);
    EXPECT_GT(starts.size(), 10u);
    EXPECT_EQ(starts, WrapFromScratch(text, 300, QtRules));
    for (int64_t start : starts)
        EXPECT_EQ(start % 4, 0) << start;
    // And after a flag pasted inside the run, and one half of one deleted.
    buffer.Insert(2000, u"\U0001F1EB\U0001F1EE");
    layout.Edited(2000, 0, 4);
    text.insert(2000, u"\U0001F1EB\U0001F1EE");
    EXPECT_EQ(Starts(layout), WrapFromScratch(text, 300, QtRules));
    buffer.Erase(10, 2);
    layout.Edited(10, 2, 0);
    text.erase(10, 2);
    EXPECT_EQ(Starts(layout), WrapFromScratch(text, 300, QtRules));
}

TEST(WrapLayout, ARunLongerThanTheWrapMeasuresWholeBreaksWhereTheRulesSay)
{
    // Such a run is measured piece by piece; where a piece ends, a cluster crosses it or the
    // width runs out, the breaks must fall as over the whole text. Marks have no width here.
    const std::u16string marks300(300, u'\u0301'), marks1025(1025, u'\u0301'),
        marks1100(1100, u'\u0301'), a767(767, u'a'), b10(10, u'b');
    // Joined from pieces (g++ 12 warns falsely of a literal added to a string).
    const auto join = [](std::initializer_list<std::u16string_view> pieces) {
        std::u16string s;
        for (std::u16string_view p : pieces)
            s += p;
        return s;
    };
    struct Case
    {
        const char* what;
        std::u16string text;
        double width;
        std::vector<int64_t> starts;
    } cases[] = {
        // One cluster, narrower than the line, that reaches the text's end.
        {"a letter and its marks to the end", join({u"a", marks1025}), 20, {0}},
        {"after words", join({u"bb cc a", marks1025}), 20, {0, 3, 6}},
        // A piece, after a cluster that crossed the one before, ends just after spaces.
        {"a piece that ends at a break", join({u"w", marks300, a767, u" ", b10}), 4650, {0, 1069}},
        // A cluster that crosses a piece's end and ends where the line may break.
        {"a cluster that ends at a break",
         join({u"a x", marks1100, u"\u4E2D\u4E2D"}),
         20,
         {0, 1104}},
        // A cluster wider than the line: the spaces after it hang.
        {"spaces after a cluster wider than the line",
         join({u"w", marks1100, u" b"}),
         6,
         {0, 1102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBuffer buffer;
        buffer.Assign(c.text);
        WrapLayout layout(buffer, TestWidth, FindLineBreaks, FindGraphemeBoundaries);
        layout.SetWidth(c.width);
        EXPECT_EQ(Starts(layout), c.starts);
        EXPECT_EQ(c.starts, WrapFromScratch(c.text, c.width, QtRules));
        // And after a letter typed at the start, as a user edits.
        buffer.Insert(0, u"x");
        layout.Edited(0, 0, 1);
        EXPECT_EQ(Starts(layout), WrapFromScratch(join({u"x", c.text}), c.width, QtRules));
    }
}
