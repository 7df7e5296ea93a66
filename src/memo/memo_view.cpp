// Geometry, scrolling and painting of the control.
#include "memo/memo_edit.h"

#include "memo/caret_moves.h"
#include "memo/utf16.h"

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

namespace {
// How much of the line before a wrapped line it is laid out with.
constexpr qsizetype ContextLength = 8;
} // namespace

std::shared_ptr<const LineGeometry> MemoEdit::Geometry(int64_t line) const
{
    const qsizetype start = layout_.LineStart(line);
    const qsizetype end = layout_.LineEnd(line);
    QString text = TextRange(start, end);
    const bool rightToLeft = directions_.RightToLeft(start);
    const bool complex = rightToLeft || !LineGeometry::Additive(text);
    const bool composing = !preedit_.Empty() && line == CaretLine();
    if (!complex && !composing)
        return std::make_shared<const LineGeometry>(measure_, std::move(text), false, WrapWidth());
    // The paragraph around the line, where the wrap went on from the line before and to the
    // line after.
    LineGeometry::Context context;
    if (line > 0 && layout_.LineEnd(line - 1) == start) {
        qsizetype from = std::max<qsizetype>(layout_.LineStart(line - 1), start - ContextLength);
        if (from > 0 && IsSurrogatePair(text_.At(from - 1), text_.At(from)))
            --from;
        context.before = TextRange(from, start);
    }
    if (end == layout_.LineLimit(line) && line + 1 < layout_.LineCount()) {
        // The whole first word of the next line, which did not fit on this one.
        const qsizetype nextEnd = layout_.LineEnd(line + 1);
        qsizetype to = end;
        while (to < nextEnd && (to == end || !IsWrapSpace(text_.At(to))))
            ++to;
        context.after = TextRange(end, to);
    }
    if (composing)
        return std::make_shared<const LineGeometry>(measure_, std::move(text), rightToLeft,
                                                    WrapWidth(), context, &preedit_,
                                                    selection_.Caret() - start);
    // Lines laid out by the text engine are kept, by their text, while about a screenful of
    // others has been shown since; most of what is shown is what was shown a moment ago.
    QString key =
        (rightToLeft ? u'R' : u'L') + context.before + u'\n' + context.after + u'\n' + text;
    auto it = geometries_.constFind(key);
    if (it != geometries_.constEnd())
        return *it;
    if (geometries_.size() > 2 * FullVisibleLines() + 8)
        geometries_.clear();
    auto geometry = std::make_shared<const LineGeometry>(measure_, std::move(text), rightToLeft,
                                                         WrapWidth(), context);
    geometries_.insert(std::move(key), geometry);
    return geometry;
}

double MemoEdit::ViewX(const LineGeometry& geometry, qsizetype offset) const
{
    return std::clamp(Margin + geometry.X(offset), 0.0, viewport()->width() - 1.0);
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
    geometries_.clear();
    layout_.SetWidth(WrapWidth());
    topLine_ = layout_.LineOf(topPos);
    Refresh();
}

int64_t MemoEdit::CaretLine() const
{
    const int64_t line = layout_.LineOf(selection_.Caret());
    if (selection_.AtLineEnd() && line > 0 && selection_.Caret() == layout_.LineStart(line) &&
        layout_.LineEnd(line - 1) == layout_.LineLimit(line - 1))
        return line - 1;
    return line;
}

double MemoEdit::CaretX() const
{
    const int64_t line = CaretLine();
    return Geometry(line)->X(selection_.Caret() - layout_.LineStart(line));
}

qsizetype MemoEdit::PositionInLine(int64_t line, double x, bool* atLineEnd) const
{
    const qsizetype start = layout_.LineStart(line);
    const qsizetype end = layout_.LineEnd(line);
    const bool wraps = end == layout_.LineLimit(line) && line + 1 < layout_.LineCount();
    const qsizetype pos = start + Geometry(line)->OffsetAt(x);
    *atLineEnd = wraps && pos == end;
    return pos;
}

qsizetype MemoEdit::VerticalMoveTarget(int64_t line, double x, bool* atLineEnd) const
{
    qsizetype pos = PositionInLine(line, x, atLineEnd);
    const qsizetype limit = layout_.LineLimit(line);
    const bool wraps = layout_.LineEnd(line) == limit && line + 1 < layout_.LineCount();
    // As in a stock text edit, the caret stays on the line: before the space it ends with, or
    // before the last character of a word cut there (a click puts it at the wrap instead).
    if (wraps && x >= Geometry(line)->TextWidth()) {
        pos = std::min<qsizetype>(pos, CharLeft(text_, limit));
        *atLineEnd = false;
    }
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
    const int64_t line = pos == selection_.Caret() ? CaretLine() : layout_.LineOf(pos);
    const std::shared_ptr<const LineGeometry> geometry = Geometry(line);
    const qsizetype offset = pos - layout_.LineStart(line);
    // The character's box, wherever its direction puts it; a caret's width at the line's end.
    const double x = ViewX(*geometry, offset);
    const double x2 =
        offset < geometry->Size() ? ViewX(*geometry, geometry->NextOffset(offset)) : x + 1;
    const int lineHeight = measure_.LineHeight();
    const int y = Margin + int(line - topLine_) * lineHeight;
    return QRect(int(std::min(x, x2)), y, std::max(1, int(std::ceil(std::abs(x2 - x)))),
                 lineHeight);
}

QRect MemoEdit::CaretRect() const
{
    const int64_t line = CaretLine();
    const double x = ViewX(*Geometry(line), selection_.Caret() - layout_.LineStart(line));
    const int lineHeight = measure_.LineHeight();
    return QRect(int(x), Margin + int(line - topLine_) * lineHeight, 1, lineHeight);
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
    painter.setFont(measure_.Font());
    const QPalette& pal = palette();
    const bool focused = hasFocus();
    const qsizetype selStart = SelStart(), selEnd = SelEnd();
    const int lineHeight = measure_.LineHeight();
    const int64_t count = layout_.LineCount();
    const int64_t top = std::clamp<int64_t>(topLine_, 0, count - 1);
    // Only the lines that cross the area to repaint.
    const QRect area = e->rect();
    const int64_t first = top + std::max(0, area.top() - Margin) / lineHeight;
    const int64_t last =
        std::min(count, top + std::max(0, area.bottom() - Margin) / lineHeight + 1);
    const int64_t caretLine = CaretLine();

    for (int64_t line = first; line < last; ++line) {
        const int y = Margin + int(line - top) * lineHeight;
        const qsizetype start = layout_.LineStart(line);
        const qsizetype end = layout_.LineEnd(line);
        const qsizetype limit = layout_.LineLimit(line);
        const std::shared_ptr<const LineGeometry> geometry = Geometry(line);
        LineGeometry::Paint how;
        how.lineHeight = lineHeight;
        how.ascent = measure_.Ascent();
        // The selection shows only while the control has the focus.
        if (focused && selStart < limit && selEnd > start &&
            !(selStart == limit && line + 1 < count)) {
            how.selFrom = std::max(selStart, start) - start;
            how.selTo = std::min(selEnd, end) - start;
            how.breakSelected = selEnd > end && end < limit;
        }
        geometry->Draw(painter, QPointF(Margin, y), pal, how);
        // While composing, the input method's cursor stands in the preedit.
        const bool caretShown = preedit_.Empty() ? caretShown_ : preedit_.cursorShown;
        if (focused && line == caretLine && caretShown) {
            const double x = ViewX(*geometry, selection_.Caret() - start);
            painter.fillRect(QRectF(x, y, 1, lineHeight), pal.color(QPalette::Text));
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
