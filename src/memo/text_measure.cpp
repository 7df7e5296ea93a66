#include "memo/text_measure.h"

#include "memo/utf16_qt.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
constexpr double Unknown = -1;
constexpr qsizetype ShapedCacheLimit = 4096;
} // namespace

void TextMeasure::SetFont(const QFont& font)
{
    font_ = font;
    font_.setKerning(false);
    font_.setStyleStrategy(QFont::StyleStrategy(font_.styleStrategy() | QFont::PreferNoShaping));
    const QFontMetricsF metrics(font_);
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = int(std::ceil(metrics.ascent()));
    spaceWidth_ = metrics.horizontalAdvance(u' ');
    advances_.assign(FirstComplex, Unknown);
    shapedWidths_.clear();
}

double TextMeasure::Width(std::u16string_view s, double x) const
{
    double end = x;
    for (size_t tab; (tab = s.find(u'\t')) != s.npos; s.remove_prefix(tab + 1))
        end = NextTabStop(end + RunWidth(s.substr(0, tab)));
    return end + RunWidth(s) - x;
}

double TextMeasure::RunWidth(std::u16string_view s) const
{
    double width = 0;
    for (char16_t c : s) {
        if (!Adds(c))
            return ShapedWidth(s);
        double& advance = advances_[c];
        if (advance == Unknown)
            advance = c < 0x20 ? spaceWidth_ : QFontMetricsF(font_).horizontalAdvance(QChar(c));
        width += advance;
    }
    return width;
}

double TextMeasure::ShapedWidth(std::u16string_view s) const
{
    const QString text = DisplayText(ToQString(s));
    auto it = shapedWidths_.constFind(text);
    if (it != shapedWidths_.constEnd())
        return *it;
    if (shapedWidths_.size() > ShapedCacheLimit)
        shapedWidths_.clear();
    const double width = QFontMetricsF(font_).horizontalAdvance(text);
    shapedWidths_.insert(text, width);
    return width;
}

QString TextMeasure::DisplayText(QString s)
{
    for (QChar& c : s)
        if (c.unicode() < 0x20 && c != u'\t')
            c = u' ';
    return s;
}
