#include "memo/text_measure.h"

#include "memo/utf16.h"
#include "memo/utf16_qt.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr qsizetype ShapedCacheLimit = 4096;

// The zero-width joiner, the emoji presentation selector and the enclosing keycap: each makes an
// emoji sequence of what stands around it.
bool IsEmojiJoinerOrSelector(char16_t c)
{
    return c == u'\u200D' || c == u'\uFE0F' || c == u'\u20E3';
}
} // namespace

bool FitColumns(QTextLine& line, int length, qreal width)
{
    int columns = length;
    for (int tries = 0; tries < 16 && columns > 0; ++tries) {
        if (width < 0)
            line.setNumColumns(columns);
        else
            line.setNumColumns(columns, width);
        if (line.textLength() == length)
            return true;
        columns += line.textLength() < length ? 1 : -1;
    }
    return false;
}

void TextMeasure::SetFont(const QFont& font)
{
    // Kerning off in both, so that a word measures the same on a line of either kind.
    shapedFont_ = font;
    shapedFont_.setKerning(false);
    font_ = shapedFont_;
    font_.setStyleStrategy(QFont::StyleStrategy(font_.styleStrategy() | QFont::PreferNoShaping));
    const QFontMetricsF metrics(font_);
    lineHeight_ = RowHeight(metrics.ascent(), metrics.descent(), metrics.leading());
    ascent_ = metrics.ascent();
    spaceWidth_ = metrics.horizontalAdvance(u' ');
    advances_.assign(FirstComplex, Unknown);
    overhangs_.assign(0x10000, Unknown);
    shapedWidths_.clear();
}

int TextMeasure::RowHeight(double ascent, double descent, double leading)
{
    // A positive leading is part of the line; a negative one draws the next line closer.
    const int height = int(std::ceil(ascent + descent + std::max(0.0, leading)));
    return std::max(1, height + (leading < 0 ? int(std::ceil(leading)) : 0));
}

double TextMeasure::Width(std::u16string_view s, double x) const
{
    // The common case in one pass: characters whose advances add, and tabs.
    double width = 0;
    for (char16_t c : s) {
        if (c == u'\t') {
            width = NextTabStop(x + width) - x;
            continue;
        }
        if (!Adds(c))
            return WidthWithShaping(s, x);
        width += Advance(c);
    }
    return width;
}

double TextMeasure::Overhang(std::u16string_view s) const
{
    // A character beyond the first plane ends in a surrogate; its ink is taken to stay inside.
    return s.empty() || IsLowSurrogate(s.back()) ? 0 : CharOverhang(s.back());
}

double TextMeasure::CharOverhang(char16_t c) const
{
    double& overhang = overhangs_[c];
    if (overhang < 0) {
        const QFont& font = Adds(c) ? font_ : shapedFont_;
        overhang = c < 0x20 ? 0 : std::max(0.0, -QFontMetricsF(font).rightBearing(QChar(c)));
    }
    return overhang;
}

int64_t TextMeasure::Fit(std::u16string_view s, size_t before, double x, double limit) const
{
    const std::u16string_view run = s.substr(before);
    if (std::all_of(run.begin(), run.end(), [](char16_t c) { return Adds(c) && c != u'\t'; })) {
        size_t i = 0;
        for (double end = x; i < run.size(); ++i) {
            end += Advance(run[i]);
            if (end + CharOverhang(run[i]) > limit)
                break;
        }
        return int64_t(i);
    }
    // Shaped only as far as a line can reach, doubling that as long as the line reaches the
    // end of what was shaped, but for a few units that keep the letters there joined.
    constexpr size_t Spare = 4;
    for (size_t n = std::min(run.size(), size_t(32));; n = std::min(run.size(), 2 * n)) {
        const int64_t fit = ShapedFit(s.substr(0, before + n), before, x, limit);
        if (n == run.size() || size_t(fit) + Spare <= n)
            return fit;
    }
}

int64_t TextMeasure::ShapedFit(std::u16string_view s, size_t before, double x, double limit) const
{
    // Laid out as the text engine lays out a line with no room for a whole word, after the end
    // of the line before (which joins the letters at the start to it): it ends the line after
    // as many clusters as fit, measured as shaped within the word.
    QTextLayout layout(DisplayText(ToQString(s)), shapedFont_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool fits = true;
    if (before > 0) {
        QTextLine lead = layout.createLine();
        fits = FitColumns(lead, int(before));
    }
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::max(0.0, limit - x));
    layout.endLayout();
    if (!fits)
        return ShapedFit(s.substr(before), 0, x, limit);
    return line.isValid() ? line.textLength() : 0;
}

double TextMeasure::WidthWithShaping(std::u16string_view s, double x) const
{
    double end = x;
    for (size_t tab; (tab = s.find(u'\t')) != s.npos; s.remove_prefix(tab + 1))
        end = NextTabStop(end + RunWidth(s.substr(0, tab)));
    return end + RunWidth(s) - x;
}

double TextMeasure::MeasureAdvance(char16_t c) const
{
    double& advance = advances_[c];
    advance = c < 0x20 ? spaceWidth_ : QFontMetricsF(font_).horizontalAdvance(QChar(c));
    return advance;
}

double TextMeasure::RunWidth(std::u16string_view s) const
{
    double width = 0;
    for (char16_t c : s) {
        if (!Adds(c))
            return ShapedWidth(s);
        width += Advance(c);
    }
    return width;
}

double TextMeasure::ShapedWidth(std::u16string_view s) const
{
    const QString text = DisplayText(ToQString(s));
    auto it = shapedWidths_.constFind(text);
    if (it != shapedWidths_.constEnd())
        return *it;
    const bool emoji = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isHighSurrogate() || IsEmojiJoinerOrSelector(c.unicode());
    });
    return emoji ? WidthAroundEmoji(text) : WholeWidth(text);
}

double TextMeasure::WholeWidth(const QString& text) const
{
    auto it = shapedWidths_.constFind(text);
    if (it != shapedWidths_.constEnd())
        return *it;
    if (shapedWidths_.size() > ShapedCacheLimit)
        shapedWidths_.clear();
    const double width = QFontMetricsF(shapedFont_).horizontalAdvance(text);
    shapedWidths_.insert(text, width);
    return width;
}

// Emoji come from a font of their own, so the text engine shapes them apart from their
// neighbours; and measuring one costs the decoding of its picture. So each grapheme cluster that
// holds one is measured, and remembered, on its own, and the text between them as a whole.
double TextMeasure::WidthAroundEmoji(const QString& text) const
{
    const auto isEmoji = [](QStringView cluster) {
        for (qsizetype i = 0; i < cluster.size(); ++i) {
            const char16_t c = cluster[i].unicode();
            if (IsEmojiJoinerOrSelector(c))
                return true;
            if (i + 1 < cluster.size() && IsSurrogatePair(c, cluster[i + 1].unicode()) &&
                QChar::surrogateToUcs4(c, cluster[i + 1].unicode()) >= 0x1F000)
                return true;
        }
        return false;
    };
    double width = 0;
    qsizetype runStart = 0;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, to; (to = clusters.toNextBoundary()) > 0; from = to) {
        const QStringView cluster = QStringView(text).mid(from, to - from);
        if (!isEmoji(cluster))
            continue;
        if (from > runStart)
            width += WholeWidth(text.mid(runStart, from - runStart));
        width += WholeWidth(cluster.toString());
        runStart = to;
    }
    if (runStart < text.size())
        width += WholeWidth(text.mid(runStart));
    return width;
}

QString TextMeasure::DisplayText(QString s)
{
    for (QChar& c : s)
        if (c.unicode() < 0x20 && c != u'\t')
            c = u' ';
    return s;
}
