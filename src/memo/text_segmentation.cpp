#include "memo/text_segmentation.h"

#include "memo/utf16.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
void AskQt(QTextBoundaryFinder::BoundaryType type, std::u16string_view text, uint8_t* boundaries)
{
    QTextBoundaryFinder finder(type, reinterpret_cast<const QChar*>(text.data()),
                               qsizetype(text.size()));
    for (qsizetype i = finder.toNextBoundary(); i >= 0; i = finder.toNextBoundary())
        boundaries[i] = 1;
}

// The scripts whose clusters and words Qt finds by rules of their own (the Indic scripts,
// Thai with its dictionary, Lao, Tibetan, Myanmar, Khmer), one number each; 0 for the rest.
int TailoredScript(char16_t c)
{
    // The Indic scripts, Thai and Lao have a block of 128 code points each; Tibetan, whose
    // subjoined letters and vowel signs fill the second half of its block, has 256, and Myanmar
    // 160, up to Georgian.
    if (c >= 0x0900 && c < 0x0F00)
        return 1 + (c - 0x0900) / 0x80;
    if (c >= 0x0F00 && c < 0x1000)
        return 13;
    if (c >= 0x1000 && c < 0x10A0)
        return 14;
    if (c >= 0x1780 && c < 0x1800)
        return 100;
    return 0;
}

// Qt applies those rules to a whole run of text in one script, and a run takes in the emoji,
// digits and punctuation that stand beside its letters; there the rules cut a family emoji into
// code units, and whether they do depends on text far away. So each run of letters of such a
// script is asked about alone (joiners inside it belong to it), the rest alone, and each seam
// between runs with the code point on either side: every answer depends on the text nearby only.
// Each line is asked about on its own, as Qt's own text layout asks about each paragraph; so is
// each line a line separator ends, whose breaks Qt's rules would make depend on the lines before.
void FindBoundaries(QTextBoundaryFinder::BoundaryType type, std::u16string_view text,
                    std::vector<uint8_t>& boundaries)
{
    const size_t size = text.size();
    boundaries.assign(size + 1, 0);
    boundaries.front() = boundaries.back() = 1;
    size_t runStart = 0;
    for (size_t i = 0; i <= size; ++i) {
        const bool lineBreak = i < size && EndsLine(text[i]);
        if (i < size && i > runStart && !lineBreak && !EndsLine(text[i - 1])) {
            const bool joiner = text[i] == 0x200C || text[i] == 0x200D;
            if (joiner || TailoredScript(text[i]) == TailoredScript(text[runStart]))
                continue;
            // A seam between two scripts.
            AskQt(type, text.substr(runStart, i - runStart), &boundaries[runStart]);
            const size_t from = i >= 2 && IsSurrogatePair(text[i - 2], text[i - 1]) ? i - 2 : i - 1;
            const size_t to = i + 1 < size && IsSurrogatePair(text[i], text[i + 1]) ? i + 2 : i + 1;
            uint8_t seam[5] = {};
            AskQt(type, text.substr(from, to - from), seam);
            boundaries[i] = seam[i - from];
            runStart = i;
            continue;
        }
        if (i > runStart && !EndsLine(text[runStart]))
            AskQt(type, text.substr(runStart, i - runStart), &boundaries[runStart]);
        if (lineBreak) {
            // Clusters end before a line break, and lines after it; CR LF is one.
            const bool crlf = text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n';
            const bool afterCr = text[i] == u'\n' && i > 0 && text[i - 1] == u'\r';
            if (type == QTextBoundaryFinder::Grapheme)
                boundaries[i] = !afterCr;
            boundaries[i + 1] = !crlf;
        }
        runStart = lineBreak ? i + 1 : i;
    }
}

// A cluster boundary is certain between two ASCII characters other than CR LF; only text
// beyond ASCII asks Qt, over a window of context on both sides. The context reaches far enough
// for every cluster but a run of more than this many regional indicators (flags), whose pairing
// counts from the run's start.
constexpr int64_t GraphemeContext = 64;

bool IsAscii(char16_t c)
{
    return c < 0x80;
}

bool CertainAsciiBoundary(const TextBuffer& text, int64_t pos)
{
    const char16_t before = text.At(pos - 1), after = text.At(pos);
    return IsAscii(before) && IsAscii(after) && !(before == u'\r' && after == u'\n');
}

// Window [from, to) around pos, not starting inside a run of regional indicators.
std::vector<uint8_t> BoundariesAround(const TextBuffer& text, int64_t pos, int64_t& from)
{
    from = std::max<int64_t>(0, pos - GraphemeContext);
    while (from > 1 && IsRegionalIndicator(text.At(from - 2), text.At(from - 1)))
        from -= 2;
    if (from > 0 && IsSurrogatePair(text.At(from - 1), text.At(from)))
        --from;
    const int64_t to = std::min(text.Size(), pos + GraphemeContext);
    std::u16string scratch;
    std::vector<uint8_t> boundaries;
    FindGraphemeBoundaries(text.View(from, to - from, scratch), boundaries);
    return boundaries;
}
} // namespace

void FindLineBreaks(std::u16string_view text, std::vector<uint8_t>& boundaries)
{
    FindBoundaries(QTextBoundaryFinder::Line, text, boundaries);
    // As in Qt's own text layout, a run of spaces (but the non-breaking ones) stays whole on the
    // line before it, and a line may break after it, where the rules alone would not break
    // (between two numbers, before a full stop).
    const auto breakable = [](char16_t c) {
        return QChar(c).isSpace() && QChar(c).decompositionTag() != QChar::NoBreak;
    };
    // Nor does it break before a mark (which the rules allow inside Myanmar syllables): it
    // lays a line out by glyph clusters, and a mark is shaped in its letter's.
    for (size_t i = 1; i < text.size(); ++i) {
        if (breakable(text[i]))
            boundaries[i] = 0;
        else if (breakable(text[i - 1]))
            boundaries[i] = 1;
        else if (QChar(text[i]).isMark())
            boundaries[i] = 0;
    }
}

void FindGraphemeBoundaries(std::u16string_view text, std::vector<uint8_t>& boundaries)
{
    FindBoundaries(QTextBoundaryFinder::Grapheme, text, boundaries);
}

void FindSentenceBoundaries(std::u16string_view text, std::vector<uint8_t>& boundaries)
{
    boundaries.assign(text.size() + 1, 0);
    boundaries.front() = boundaries.back() = 1;
    AskQt(QTextBoundaryFinder::Sentence, text, boundaries.data());
}

int64_t PreviousGraphemeBoundary(const TextBuffer& text, int64_t pos)
{
    if (pos <= 0)
        return 0;
    if (pos == 1 || CertainAsciiBoundary(text, pos - 1))
        return pos - 1;
    int64_t from = 0;
    const std::vector<uint8_t> boundaries = BoundariesAround(text, pos, from);
    int64_t i = pos - 1;
    while (i > from && !boundaries[size_t(i - from)])
        --i;
    return i;
}

int64_t NextGraphemeBoundary(const TextBuffer& text, int64_t pos)
{
    const int64_t size = text.Size();
    if (pos >= size)
        return size;
    if (pos + 1 == size || CertainAsciiBoundary(text, pos + 1))
        return pos + 1;
    int64_t from = 0;
    const std::vector<uint8_t> boundaries = BoundariesAround(text, pos, from);
    const int64_t to = from + int64_t(boundaries.size()) - 1;
    int64_t i = pos + 1;
    while (i < to && !boundaries[size_t(i - from)])
        ++i;
    return i;
}
