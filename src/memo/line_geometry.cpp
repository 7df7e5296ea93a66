#include "memo/line_geometry.h"

#include "memo/utf16_qt.h"

#include <QPainter>
#include <QPalette>
#include <QTextLine>

#include <algorithm>
#include <cassert>
#include <climits>
#include <utility>

namespace {
// The line of a paragraph's context that comes before the shown one lies this far above it, out
// of what is painted.
constexpr double LeadY = -1e6;

} // namespace

bool LineGeometry::Additive(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c != u'\t' && TextMeasure::Adds(c.unicode()); });
}

LineGeometry::LineGeometry(const TextMeasure& measure, QString text, bool rightToLeft, double width,
                           const Context& context, const Preedit* preedit, qsizetype preeditAt)
    : measure_(&measure), text_(std::move(text)), rightToLeft_(rightToLeft), width_(width)
{
    const bool composing = preedit && !preedit->Empty();
    if (!composing && !rightToLeft && Additive(text_))
        return;
    if (composing) {
        preeditAt_ = std::clamp<qsizetype>(preeditAt, 0, text_.size());
        preeditSize_ = preedit->text.size();
        preeditCursor_ = std::clamp<qsizetype>(preedit->cursor, 0, preeditSize_);
    }
    // Laid out between the end of the line before and the first word of the line after, where
    // the wrap went on, and wrapped: so that the text engine sees the paragraph around the line,
    // ends it where the wrap did and treats the spaces there as at any wrap (they hang). Should
    // that fail, without the line before; should the engine break elsewhere (by a rounding of
    // the wrap's sums, or a preedit's push), the line is laid out alone and whole.
    constexpr auto wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (!LayOut(context.before, context.after, wrap, preedit) &&
        !LayOut({}, context.after, wrap, preedit))
        LayOut({}, {}, QTextOption::NoWrap, preedit);
}

bool LineGeometry::LayOut(const QString& before, const QString& after, QTextOption::WrapMode wrap,
                          const Preedit* preedit)
{
    // The preedit's size was taken from it, and the layout counts in int.
    assert(preeditSize_ == 0 || preedit);
    assert(before.size() + text_.size() + after.size() + preeditSize_ <= INT_MAX);
    first_ = int(before.size());
    layout_ = std::make_unique<QTextLayout>(TextMeasure::DisplayText(before + text_ + after),
                                            measure_->ShapedFont());
    QTextOption option;
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    // Every paragraph at the left edge, whatever its direction, as the stock plain-text edit
    // aligns it.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrap);
    option.setTabStopDistance(TextMeasure::TabStopDistance);
    layout_->setTextOption(option);
    // The shaped glyphs are kept for the positions and the painting that follow.
    layout_->setCacheEnabled(true);
    if (preeditSize_ > 0) {
        layout_->setPreeditArea(first_ + int(preeditAt_), preedit->text);
        QList<QTextLayout::FormatRange> formats = preedit->formats;
        for (QTextLayout::FormatRange& f : formats)
            f.start += first_ + int(preeditAt_);
        layout_->setFormats(formats);
    }
    const int length = int(text_.size() + preeditSize_);
    bool fits = true;
    layout_->beginLayout();
    if (first_ > 0) {
        QTextLine lead = layout_->createLine();
        fits = FitColumns(lead, first_);
        lead.setPosition(QPointF(0, LeadY));
    }
    QTextLine line = layout_->createLine();
    if (fits && line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, 0));
        if (line.textLength() > length)
            fits = FitColumns(line, length, width_);
    }
    layout_->endLayout();
    return fits && line.isValid() && line.textStart() == first_ && line.textLength() == length;
}

LineGeometry::~LineGeometry() = default;
LineGeometry::LineGeometry(LineGeometry&&) noexcept = default;
LineGeometry& LineGeometry::operator=(LineGeometry&&) noexcept = default;

QTextLine LineGeometry::Line() const
{
    return layout_->lineAt(first_ > 0 ? 1 : 0);
}

int LineGeometry::InLayout(qsizetype offset, bool afterPreedit) const
{
    const bool pushed =
        preeditSize_ > 0 && (offset > preeditAt_ || (afterPreedit && offset == preeditAt_));
    return first_ + int(pushed ? offset + preeditSize_ : offset);
}

int LineGeometry::LayoutOffset(qsizetype offset) const
{
    // The caret at the preedit stands at the input method's cursor.
    if (preeditSize_ > 0 && offset == preeditAt_)
        return first_ + int(offset + preeditCursor_);
    return InLayout(offset);
}

qsizetype LineGeometry::OffsetOf(int layoutOffset) const
{
    qsizetype offset = layoutOffset - first_;
    if (preeditSize_ > 0 && offset > preeditAt_)
        offset = std::max(preeditAt_, offset - preeditSize_);
    return std::clamp<qsizetype>(offset, 0, Size());
}

double LineGeometry::X(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, Size());
    if (!layout_)
        return measure_->Width(View(QStringView(text_).left(offset)), 0);
    return Line().cursorToX(LayoutOffset(offset));
}

qsizetype LineGeometry::OffsetAt(double x) const
{
    if (layout_)
        return OffsetOf(Line().xToCursor(x, QTextLine::CursorBetweenCharacters));
    // As the text engine answers: the nearer edge of the character at x, the one before it at
    // the very middle.
    qsizetype pos = 0;
    double left = 0;
    while (pos < Size()) {
        const double right = left + measure_->Width(View(QStringView(text_).mid(pos, 1)), left);
        if (x <= (left + right) / 2)
            break;
        left = right;
        ++pos;
    }
    return pos;
}

qsizetype LineGeometry::NextOffset(qsizetype offset) const
{
    if (offset >= Size())
        return Size();
    if (!layout_)
        return offset + 1;
    // From after the preedit when offset is the caret's, so that the step is the text's own.
    const qsizetype next = OffsetOf(layout_->nextCursorPosition(InLayout(offset, true)));
    return preeditSize_ > 0 && offset < preeditAt_ ? std::min(next, preeditAt_) : next;
}

int LineGeometry::Height() const
{
    if (!layout_)
        return measure_->LineHeight();
    const QTextLine line = Line();
    return TextMeasure::RowHeight(line.ascent(), line.descent(), line.leading());
}

double LineGeometry::TextWidth() const
{
    if (layout_)
        return Line().naturalTextWidth();
    qsizetype end = Size();
    while (end > 0 && text_[end - 1] == u' ')
        --end;
    return X(end);
}

void LineGeometry::Draw(QPainter& painter, QPointF origin, const QPalette& palette,
                        const Paint& how) const
{
    const bool selected = how.selFrom < how.selTo || how.breakSelected;
    // A selected line break shows as a space's width of highlight after the line's end.
    const double breakWidth = how.breakSelected ? measure_->SpaceWidth() : 0;
    const double endX = how.breakSelected ? X(Size()) : 0;
    const int height = Height();
    painter.setPen(palette.color(QPalette::Text));
    if (!layout_) {
        const QString shown = TextMeasure::DisplayText(text_);
        const QPointF baseline(origin.x(), origin.y() + measure_->Ascent());
        painter.drawText(baseline, shown);
        if (!selected)
            return;
        const double x1 = origin.x() + X(how.selFrom);
        const double x2 = origin.x() + X(how.selTo) + breakWidth;
        const QRectF band(x1, origin.y(), std::max(0.0, x2 - x1), height);
        painter.fillRect(band, palette.color(QPalette::Highlight));
        painter.save();
        painter.setClipRect(band);
        painter.setPen(palette.color(QPalette::HighlightedText));
        painter.drawText(baseline, shown);
        painter.restore();
        return;
    }
    QList<QTextLayout::FormatRange> selections;
    if (how.selFrom < how.selTo) {
        QTextLayout::FormatRange range;
        range.start = InLayout(how.selFrom);
        range.length = InLayout(how.selTo) - range.start;
        range.format.setBackground(palette.brush(QPalette::Highlight));
        range.format.setForeground(palette.brush(QPalette::HighlightedText));
        selections.append(range);
    }
    if (how.breakSelected) {
        const double x = rightToLeft_ ? endX - breakWidth : endX;
        painter.fillRect(QRectF(origin.x() + x, origin.y(), breakWidth, height),
                         palette.color(QPalette::Highlight));
    }
    // The row is as tall as the line's fonts, so the line stands at its top. Only what overhangs
    // the wrap width is cut off; a mark that reaches past its font's descent shows whole, as in
    // the stock control.
    const QRectF columns(origin.x() - 1, origin.y() - height, width_ + 2, 3 * height);
    painter.save();
    painter.setClipRect(columns, Qt::IntersectClip);
    layout_->draw(&painter, origin, selections,
                  QRectF(origin.x() - width_, origin.y(), 3 * width_, height));
    painter.restore();
}
