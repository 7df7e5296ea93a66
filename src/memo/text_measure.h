#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <cmath>
#include <string_view>
#include <vector>

class QTextLine;

// Ends a text engine's line after length characters (aligned in width, if given). Qt counts the
// line's glyphs, which ligatures make fewer and some scripts more, so the count is corrected
// until the characters come out right.
bool FitColumns(QTextLine& line, int length, qreal width = -1);

// Widths of text in the control's font, fast enough to wrap millions of characters.
//
// The rule that makes this work: a line of characters whose advances add (Adds) is painted in
// Font(), which has kerning and optional shaping off, so its width is the sum of its pieces'
// widths. Those are measured once each, from a table. A piece with any other character is
// shaped as a whole in ShapedFont(), as the text engine lays out its line, and its width cached;
// pieces are words, and shaping does not reach across the spaces between them.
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
    // How far the ink of the run's last character reaches past its advance: where a line ends,
    // the text engine keeps it inside the line too.
    double Overhang(std::u16string_view s) const;
    // How many units of s after its first `before` (the end of the line before, in the same
    // word), a run without line breaks or tabs x into its line, fit before limit in whole
    // clusters, where the text engine would end a line inside it: by adding advances where they
    // add, else from the run shaped as a whole after what stands before it.
    int64_t Fit(std::u16string_view s, size_t before, double x, double limit) const;
    double SpaceWidth() const { return spaceWidth_; }
    // The row of a line in Font() alone, and its baseline from the row's top.
    int LineHeight() const { return lineHeight_; }
    double Ascent() const { return ascent_; }
    // The height of a line's row from the line's ascent, descent and leading, as the text
    // engine stacks the lines of a plain-text document.
    static int RowHeight(double ascent, double descent, double leading);
    // The font to paint with where advances add: kerning and optional shaping off.
    const QFont& Font() const { return font_; }
    // The font for the text engine's lines: kerning off, shaped (letters joined, marks placed,
    // emoji sequences and flags made one).
    const QFont& ShapedFont() const { return shapedFont_; }

    // Whether c's advance simply adds to its neighbours': no shaping, marks or direction of its
    // own. Right-to-left scripts and everything after them may shape, join, reorder or stack;
    // before them only the combining marks do.
    static bool Adds(char16_t c)
    {
        return c < FirstComplex && !((c >= 0x0300 && c < 0x0370) || (c >= 0x0483 && c < 0x048A));
    }

    // Control characters other than line breaks and tabs are shown, and measured, as spaces.
    static QString DisplayText(QString s);

  private:
    static constexpr char16_t FirstComplex = 0x0590;
    // Width of a run with a character that does not add: the pieces between tabs each shaped.
    double WidthWithShaping(std::u16string_view s, double x) const;
    // Width of a run without tabs.
    double RunWidth(std::u16string_view s) const;
    // The advance of a character that adds, from the table, measured the first time.
    double Advance(char16_t c) const
    {
        const double advance = advances_[c];
        return advance >= 0 ? advance : MeasureAdvance(c);
    }
    double MeasureAdvance(char16_t c) const;
    double CharOverhang(char16_t c) const;
    // Fit of a run that needs shaping, as a whole.
    int64_t ShapedFit(std::u16string_view s, size_t before, double x, double limit) const;
    static constexpr double Unknown = -1;
    double ShapedWidth(std::u16string_view s) const;
    double WholeWidth(const QString& text) const;
    double WidthAroundEmoji(const QString& text) const;

    QFont font_;
    QFont shapedFont_;
    // Both caches fill as text is measured, so a const measurer still learns widths.
    mutable std::vector<double> advances_;
    // How far each character's ink reaches past its advance, measured the first time.
    mutable std::vector<double> overhangs_;
    mutable QHash<QString, double> shapedWidths_;
    double spaceWidth_ = 0;
    int lineHeight_ = 1;
    double ascent_ = 0;
};
