#pragma once

#include "memo/text_measure.h"

#include <QList>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;
class QPalette;

// What an input method is composing, shown inline at the caret until it commits.
struct Preedit
{
    QString text;
    // The input method's attributes, at offsets into text.
    QList<QTextLayout::FormatRange> formats;
    // Its own cursor, as an offset into text; hidden when the input method asks.
    qsizetype cursor = 0;
    bool cursorShown = true;

    bool Empty() const { return text.isEmpty(); }
};

// The geometry of one shown line: the x of an offset, the offset at an x, and its painting with
// the selection, the caret and a preedit. Offsets count from the line's start; x from the start
// of the wrap width.
//
// A line whose characters' advances simply add, left to right, is measured by adding them, as
// the wrap does. Any other line (right to left, shaped or marked text, tabs, a preedit) is laid
// out by Qt's text engine in one QTextLayout, from which its painting and every x come.
class LineGeometry
{
  public:
    // The paragraph's text around a line: the end of the line before and the start of the line
    // after, where the wrap went on to them.
    struct Context
    {
        QString before, after;
    };
    // text is the line without its line break; rightToLeft its paragraph's direction; width the
    // wrap width. A preedit stands at preeditAt.
    LineGeometry(const TextMeasure& measure, QString text, bool rightToLeft, double width,
                 const Context& context = {}, const Preedit* preedit = nullptr,
                 qsizetype preeditAt = 0);
    ~LineGeometry();
    LineGeometry(LineGeometry&&) noexcept;
    LineGeometry& operator=(LineGeometry&&) noexcept;

    // Whether a line of this text in a left-to-right paragraph is measured by adding advances.
    static bool Additive(QStringView text);

    qsizetype Size() const { return text_.size(); }
    // Where the caret before offset stands.
    double X(qsizetype offset) const;
    // The caret position whose x is nearest to x; never inside a grapheme cluster.
    qsizetype OffsetAt(double x) const;
    // The next caret position after offset, at most Size().
    qsizetype NextOffset(qsizetype offset) const;
    // The height of the line's row: the font's where advances add, else from the ascent and
    // descent of every font the text engine used on the line, as in the stock control.
    int Height() const;
    // How far the line's text reaches, without the spaces it ends with.
    double TextWidth() const;

    struct Paint
    {
        // The selection within the line, and whether it goes on over the line's break.
        qsizetype selFrom = 0, selTo = 0;
        bool breakSelected = false;
    };
    // Draws the line with its row's top left at origin.
    void Draw(QPainter& painter, QPointF origin, const QPalette& palette, const Paint& how) const;

  private:
    // Lays the line out after before and ahead of after, in the second line of the layout when
    // before is not empty; false when the line does not hold just the text.
    bool LayOut(const QString& before, const QString& after, QTextOption::WrapMode wrap,
                const Preedit* preedit);
    QTextLine Line() const;
    // Where the line's character at offset stands in the laid-out text, with the context before
    // it and the preedit among the line's characters (before offset when offset is past the
    // preedit's place, or at it and afterPreedit).
    int InLayout(qsizetype offset, bool afterPreedit = false) const;
    // The caret before offset in the laid-out text, and back.
    int LayoutOffset(qsizetype offset) const;
    qsizetype OffsetOf(int layoutOffset) const;

    const TextMeasure* measure_;
    QString text_;
    bool rightToLeft_;
    double width_;
    qsizetype preeditAt_ = 0;
    qsizetype preeditSize_ = 0;
    qsizetype preeditCursor_ = 0;
    // Where the line's text begins in the layout.
    int first_ = 0;
    // Only for lines that need the text engine.
    std::unique_ptr<QTextLayout> layout_;
};
