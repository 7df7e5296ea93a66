// Geometry, scrolling and painting of the control.
#include "memo/memo_edit.h"

#include "memo/caret_moves.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <utility>

// --- geometry ---

double MemoEdit::MeasureRange(qsizetype from, qsizetype to) const
{
    if (to <= from)
        return 0;
    std::u16string scratch;
    return measure_.Width(text_.View(from, to - from, scratch), 0);
}

double MemoEdit::ViewX(qsizetype lineStart, qsizetype pos) const
{
    return std::min(Margin + MeasureRange(lineStart, pos), viewport()->width() - 1.0);
}

double MemoEdit::WrapWidth() const
{
    return std::max(1, viewport()->width() - 2 * Margin);
}

int MemoEdit::FullVisibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / measure_.LineHeight());
}

void MemoEdit::Relayout()
{
    const int64_t topPos = layout_.LineStart(std::min(topLine_, layout_.LineCount() - 1));
    layoutWidth_ = viewport()->width();
    layout_.SetWidth(WrapWidth());
    topLine_ = layout_.LineOf(topPos);
    Refresh();
}

int64_t MemoEdit::CaretLine() const
{
    const int64_t line = layout_.LineOf(caret_);
    if (caretAtLineEnd_ && line > 0 && caret_ == layout_.LineStart(line) &&
        layout_.LineEnd(line - 1) == layout_.LineLimit(line - 1))
        return line - 1;
    return line;
}

double MemoEdit::CaretX() const
{
    return MeasureRange(layout_.LineStart(CaretLine()), caret_);
}

qsizetype MemoEdit::PositionInLine(int64_t line, double x, bool* atLineEnd) const
{
    const qsizetype start = layout_.LineStart(line);
    const qsizetype end = layout_.LineEnd(line);
    const bool wraps = end == layout_.LineLimit(line) && line + 1 < layout_.LineCount();
    qsizetype pos = start;
    double left = 0;
    while (pos < end) {
        const qsizetype next = CharRight(text_, pos);
        const double right = left + MeasureRange(pos, next);
        if (x < (left + right) / 2)
            break;
        left = right;
        pos = next;
    }
    *atLineEnd = wraps && pos == end;
    return pos;
}

qsizetype MemoEdit::PositionAtPoint(QPoint p, bool* atLineEnd) const
{
    // The top margin belongs to the first shown line; above the viewport is the line before.
    const int64_t row = p.y() < 0 ? -1 : std::max(0, p.y() - Margin) / measure_.LineHeight();
    if (p.y() < 0 && topLine_ == 0) {
        *atLineEnd = false;
        return 0;
    }
    const int64_t line = std::clamp<int64_t>(topLine_ + row, 0, layout_.LineCount() - 1);
    return PositionInLine(line, p.x() - Margin, atLineEnd);
}

qsizetype MemoEdit::PositionAt(QPoint viewportPoint) const
{
    bool atLineEnd = false;
    return PositionAtPoint(viewportPoint, &atLineEnd);
}

QRect MemoEdit::CharacterRect(qsizetype pos) const
{
    pos = std::clamp<qsizetype>(pos, 0, Length());
    const int64_t line = pos == caret_ ? CaretLine() : layout_.LineOf(pos);
    const qsizetype start = layout_.LineStart(line);
    const double x = ViewX(start, pos);
    const double w = pos < layout_.LineEnd(line) ? MeasureRange(pos, CharRight(text_, pos)) : 1;
    const int lineHeight = measure_.LineHeight();
    const int y = Margin + int(line - topLine_) * lineHeight;
    return QRect(int(x), y, std::max(1, int(std::ceil(w))), lineHeight);
}

std::pair<qsizetype, qsizetype> MemoEdit::LineRangeAt(qsizetype pos) const
{
    const int64_t line = layout_.LineOf(std::clamp<qsizetype>(pos, 0, Length()));
    return {layout_.LineStart(line), layout_.LineLimit(line)};
}

// --- scrolling and repainting ---

void MemoEdit::SetTopLine(int64_t line)
{
    // SyncScrollBar clamps it to the scroll range.
    topLine_ = line;
    SyncScrollBar();
}

void MemoEdit::SyncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int64_t maximum = std::max<int64_t>(0, layout_.LineCount() - FullVisibleLines());
    topLine_ = std::clamp<int64_t>(topLine_, 0, maximum);
    const int64_t top = topLine_;
    if (bar->pageStep() != FullVisibleLines())
        bar->setPageStep(FullVisibleLines());
    if (bar->maximum() != maximum)
        bar->setRange(0, int(maximum));
    if (bar->value() != top)
        bar->setValue(int(top));
    topLine_ = top;
}

void MemoEdit::EnsureCaretVisible()
{
    const int64_t line = CaretLine();
    const int64_t visible = FullVisibleLines();
    if (line < topLine_)
        SetTopLine(line);
    else if (line >= topLine_ + visible)
        SetTopLine(line - visible + 1);
    else
        SyncScrollBar();
}

void MemoEdit::ScrollToPosition(qsizetype pos)
{
    const int64_t line = layout_.LineOf(std::clamp<qsizetype>(pos, 0, Length()));
    if (line < topLine_ || line >= topLine_ + FullVisibleLines())
        SetTopLine(line);
    Refresh();
}

void MemoEdit::Refresh()
{
    refreshTimer_.stop();
    refreshScheduled_ = false;
    AnnounceAppended();
    repaintFrom_ = -1;
    SyncScrollBar();
    viewport()->update();
}

void MemoEdit::ShowAppended()
{
    refreshScheduled_ = false;
    AnnounceAppended();
    SyncScrollBar();
    const qsizetype from = std::exchange(repaintFrom_, -1);
    if (from < 0)
        return;
    const int64_t rows = layout_.LineOf(from) - topLine_;
    const int64_t y = std::max<int64_t>(0, Margin + rows * measure_.LineHeight());
    // Lines that begin below the view show nothing.
    if (y < viewport()->height())
        viewport()->update(0, int(y), viewport()->width(), viewport()->height() - int(y));
}

void MemoEdit::ScheduleRefresh()
{
    // A flag of its own rather than the timer's state: this runs on every append.
    if (!refreshScheduled_) {
        refreshScheduled_ = true;
        refreshTimer_.start();
    }
}

void MemoEdit::scrollContentsBy(int, int)
{
    topLine_ = verticalScrollBar()->value();
    viewport()->update();
}

void MemoEdit::RestartBlink()
{
    caretShown_ = true;
    if (hasFocus()) {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash > 0)
            blinkTimer_.start(flash / 2);
    }
}

void MemoEdit::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const QFont& font = measure_.Font();
    painter.setFont(font);
    const QPalette& pal = palette();
    const bool focused = hasFocus();
    const qsizetype selStart = SelStart(), selEnd = SelEnd();
    const int lineHeight = measure_.LineHeight();
    const int ascent = measure_.Ascent();
    const int64_t count = layout_.LineCount();
    const int64_t top = std::clamp<int64_t>(topLine_, 0, count - 1);
    // Only the lines that cross the area to repaint.
    const QRect area = e->rect();
    const int64_t first = top + std::max(0, area.top() - Margin) / lineHeight;
    const int64_t last =
        std::min(count, top + std::max(0, area.bottom() - Margin) / lineHeight + 1);
    const int64_t caretLine = CaretLine();
    const int width = viewport()->width();

    for (int64_t line = first; line < last; ++line) {
        const int y = Margin + int(line - top) * lineHeight;
        const qsizetype start = layout_.LineStart(line);
        const qsizetype end = layout_.LineEnd(line);
        const QString text = TextMeasure::DisplayText(TextRange(start, end));
        const QPointF origin(Margin, y + ascent);
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(origin, text);

        const qsizetype limit = layout_.LineLimit(line);
        if (focused && selStart < limit && selEnd > start &&
            !(selStart == limit && line + 1 < count)) {
            const qsizetype a = std::max(selStart, start), b = std::min(selEnd, end);
            const double x1 = Margin + MeasureRange(start, a);
            double x2 = Margin + MeasureRange(start, b);
            if (selEnd > end && end < limit)
                x2 += measure_.SpaceWidth(); // the selected line break
            const QRectF band(x1, y, std::max(0.0, std::min<double>(x2, width) - x1), lineHeight);
            painter.fillRect(band, pal.color(QPalette::Highlight));
            painter.save();
            painter.setClipRect(band);
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(origin, text);
            painter.restore();
        }
        if (focused && line == caretLine) {
            const double x = ViewX(start, caret_);
            if (!preedit_.isEmpty()) {
                const QFontMetricsF metrics(font);
                const QRectF box(x, y, metrics.horizontalAdvance(preedit_), lineHeight);
                painter.fillRect(box, pal.color(QPalette::Base));
                QFont underlined = font;
                underlined.setUnderline(true);
                painter.setFont(underlined);
                painter.drawText(QPointF(x, y + ascent), preedit_);
                painter.setFont(font);
            } else if (caretShown_) {
                painter.fillRect(QRectF(x, y, 1, lineHeight), pal.color(QPalette::Text));
            }
        }
    }
}

void MemoEdit::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (viewport()->width() != layoutWidth_)
        Relayout();
    else
        Refresh();
}

void MemoEdit::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        measure_.SetFont(font());
        Relayout();
    }
}
