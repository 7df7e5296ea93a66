#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <cmath>
#include <string_view>
#include <vector>

// Widths of text in the control's font, fast enough to wrap millions of characters.
//
// The rule that makes this work: the text is painted in Font(), which has kerning and optional
// shaping off, so a line's width is the sum of its pieces' widths and measuring piece by piece
// agrees with painting whole lines. Characters below a table limit are measured once each;
// beyond it, and with combining marks, a piece is shaped as a whole and its width cached.
class TextMeasure
{
  public:
    explicit TextMeasure(const QFont& font) { SetFont(font); }

    // Takes a new font and forgets every width measured in the old one.
    void SetFont(const QFont& font);

    // Width of a run of text without line breaks that starts x from its line's start: a tab
    // reaches the next tab stop.
    double Width(std::u16string_view s, double x) const;
    // Tab stops stand this far apart, from the start of each shown line.
    static constexpr double TabStopDistance = 80;
    static double NextTabStop(double x)
    {
        return (std::floor(x / TabStopDistance) + 1) * TabStopDistance;
    }
    double SpaceWidth() const { return spaceWidth_; }
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }
    // The font to paint with.
    const QFont& Font() const { return font_; }

    // Control characters other than line breaks are shown, and measured, as spaces.
    static QString DisplayText(QString s);

  private:
    // Width of a run without tabs.
    double RunWidth(std::u16string_view s) const;
    double ShapedWidth(std::u16string_view s) const;

    QFont font_;
    // Both caches fill as text is measured, so a const measurer still learns widths.
    mutable std::vector<double> advances_;
    mutable QHash<QString, double> shapedWidths_;
    double spaceWidth_ = 0;
    int lineHeight_ = 1;
    int ascent_ = 0;
};
