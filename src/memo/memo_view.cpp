// Geometry, scrolling and painting of the control.
#include "memo/memo_edit.h"

#include "memo/caret_moves.h"
#include "memo/memo_accessible.h"
#include "memo/utf16.h"
#include "memo/utf16_qt.h"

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
    QString text = ToQString(text_, start, end);
    if (AddsUp(line, text))
        return std::make_shared<const LineGeometry>(measure_, std::move(text), false, WrapWidth());
    const bool rightToLeft = directions_.RightToLeft(start);
    const bool composing = Composing(line);
    // The paragraph around the line, where the wrap went on from the line before (or a line
    // separator ended it) and to the line after.
    LineGeometry::Context context;
    const bool afterSeparator = start > 0 && IsLineSeparator(text_.At(start - 1));
    if (line > 0 && (layout_.LineEnd(line - 1) == start || afterSeparator)) {
        qsizetype from = std::max<qsizetype>(layout_.LineStart(line - 1), start - ContextLength);
        if (from > 0 && IsSurrogatePair(text_.At(from - 1), text_.At(from)))
            --from;
        context.before = ToQString(text_, from, start);
    }
    if (end == layout_.LineLimit(line) && line + 1 < layout_.LineCount()) {
        // The whole first word of the next line, which did not fit on this one.
        const qsizetype nextEnd = layout_.LineEnd(line + 1);
        qsizetype to = end;
        while (to < nextEnd && (to == end || !IsWrapSpace(text_.At(to))))
            ++to;
        context.after = ToQString(text_, end, to);
    }
    if (composing)
        return std::make_shared<const LineGeometry>(measure_, std::move(text), rightToLeft,
                                                    WrapWidth(), context, &preedit_,
                                                    selection_.Caret() - start);
    // Lines laid out by the text engine are kept, by their text, about two screenfuls of them;
    // the one used longest ago goes first. Most of what is shown is what was shown a moment ago,
    // and a keystroke makes one line new.
    QString key =
        (rightToLeft ? u'R' : u'L') + context.before + u'\n' + context.after + u'\n' + text;
    ++geometryUses_;
    auto it = geometries_.find(key);
    if (it != geometries_.end()) {
        it->lastUse = geometryUses_;
        return it->geometry;
    }
    if (geometries_.size() > 2 * viewport()->height() / measure_.LineHeight() + 8) {
        const auto oldest =
            std::min_element(geometries_.begin(), geometries_.end(),
                             [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        geometries_.erase(oldest);
    }
    auto geometry = std::make_shared<const LineGeometry>(measure_, std::move(text), rightToLeft,
                                                         WrapWidth(), context);
    geometries_.insert(std::move(key), {geometry, geometryUses_});
    return geometry;
}

bool MemoEdit::AddsUp(int64_t line, QStringView text) const
{
    return LineGeometry::Additive(text) && !directions_.RightToLeft(layout_.LineStart(line)) &&
           !Composing(line);
}

bool MemoEdit::Composing(int64_t line) const
{
    return !preedit_.Empty() && line == CaretLine();
}

int MemoEdit::RowHeight(int64_t line) const
{
    // A line not wrapped yet is counted a row of the font's height, and is not wrapped for that.
    if (layout_.Estimated(line))
        return measure_.LineHeight();
    const qsizetype start = layout_.LineStart(line);
    std::u16string scratch;
    const std::u16string_view text = text_.View(start, layout_.LineEnd(line) - start, scratch);
    if (AddsUp(line, QStringView(text.data(), qsizetype(text.size()))))
        return measure_.LineHeight();
    return Geometry(line)->Height();
}

int64_t MemoEdit::ShownTop() const
{
    return std::clamp<int64_t>(topLine_, 0, layout_.LineCount() - 1);
}

int MemoEdit::RowTop(int64_t line) const
{
    const int height = viewport()->height();
    int64_t y = TopMargin();
    int64_t at = ShownTop();
    for (; at < line && y < height; ++at)
        y += RowHeight(at);
    for (; at > line && y > 0; --at)
        y -= RowHeight(at - 1);
    y += (line - at) * measure_.LineHeight();
    return int(std::clamp<int64_t>(y, -ViewLimit, ViewLimit));
}

int64_t MemoEdit::RowAt(int y) const
{
    const int height = viewport()->height();
    const int64_t last = layout_.LineCount() - 1;
    int64_t line = ShownTop();
    int64_t bottom = TopMargin() + RowHeight(line);
    while (bottom <= y && line < last && bottom < height)
        bottom += RowHeight(++line);
    if (bottom <= y)
        line += (y - bottom) / measure_.LineHeight() + 1;
    return std::min(line, last);
}

int MemoEdit::TopMargin() const
{
    // As in the stock control, the margin above the first line scrolls away with it.
    return ShownTop() == 0 ? Margin : 0;
}

int MemoEdit::RowsFittingAbove(int64_t end) const
{
    return RowsFittingIn(end, viewport()->height() - Margin);
}

int64_t MemoEdit::PageAbove() const
{
    // The rows above the top shown one that fill the view's height, as the stock control
    // counts them for Page Up.
    return RowsFittingIn(ShownTop(), viewport()->height());
}

int MemoEdit::RowsFittingIn(int64_t end, int room) const
{
    int rows = 0;
    for (int y = 0; rows < end; ++rows) {
        y += RowHeight(end - rows - 1);
        if (y > room)
            break;
    }
    return std::max(1, rows);
}

double MemoEdit::ViewX(const LineGeometry& geometry, qsizetype offset) const
{
    // A viewport narrower than a pixel leaves no room: everything stands at its edge.
    return std::clamp(Margin + geometry.X(offset), 0.0, std::max(0.0, viewport()->width() - 1.0));
}

double MemoEdit::WrapWidth() const
{
    return std::max(1, viewport()->width() - 2 * Margin);
}

int MemoEdit::FullVisibleLines() const
{
    const int64_t count = layout_.LineCount();
    int rows = 0;
    for (int y = TopMargin(); ShownTop() + rows < count; ++rows) {
        y += RowHeight(ShownTop() + rows);
        if (y > viewport()->height())
            break;
    }
    return std::max(1, rows);
}

void MemoEdit::Relayout()
{
    // The text position at the top is noted before the width changes and looked up again after,
    // since line numbers shift when the text wraps anew. This keeps the same text in view.
    const int64_t topPos = layout_.LineStart(std::min(topLine_, layout_.LineCount() - 1));
    layoutWidth_ = viewport()->width();
    geometries_.clear();
    layout_.SetWidth(WrapWidth());
    topLine_ = layout_.LineOf(topPos);
    Refresh();
}

// Where a line wraps, one offset stands for two places. If one line is 40 to 60 and the next
// starts at 60, a caret at 60 belongs to the next, unless AtLineEnd is set. The last test makes
// sure that the earlier line really wraps and has no line break.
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
    // Measured from the start of the line without Margin, as PositionInLine expects its x, so the
    // value can serve as the goal of vertical moves.
    return Geometry(line)->X(selection_.Caret() - layout_.LineStart(line));
}

qsizetype MemoEdit::PositionInLine(int64_t line, double x, bool* atLineEnd) const
{
    const qsizetype start = layout_.LineStart(line);
    const qsizetype end = layout_.LineEnd(line);
    // Only at the end of a wrapped line does the caller need the flag to tell this offset from the
    // start of the next line.
    const bool wraps = end == layout_.LineLimit(line) && line + 1 < layout_.LineCount();
    const qsizetype pos = start + Geometry(line)->OffsetAt(x);
    *atLineEnd = wraps && pos == end;
    return pos;
}

int64_t MemoEdit::VerticalMoveTarget(int64_t line, double x, bool* atLineEnd) const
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

int64_t MemoEdit::PositionAtPoint(QPoint p, bool* atLineEnd) const
{
    // The top margin belongs to the first shown line; above the viewport is the line before.
    if (p.y() < 0 && topLine_ == 0) {
        *atLineEnd = false;
        return 0;
    }
    const int64_t line = p.y() < 0 ? ShownTop() - 1 : RowAt(p.y());
    return PositionInLine(std::max<int64_t>(0, line), p.x() - Margin, atLineEnd);
}

int64_t MemoEdit::DragPositionAt(QPoint p, bool* atLineEnd) const
{
    *atLineEnd = false;
    const int64_t shown = FullVisibleLines();
    if (p.y() < 0)
        return topLine_ == 0 ? 0 : PositionInLine(topLine_, p.x() - Margin, atLineEnd);
    if (p.y() >= viewport()->height())
        return topLine_ + shown >= layout_.LineCount()
                   ? text_.Size()
                   : PositionInLine(topLine_ + shown - 1, p.x() - Margin, atLineEnd);
    return PositionAtPoint(p, atLineEnd);
}

int MemoEdit::DoubleClickInterval() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

int MemoEdit::ClickDistance() const
{
    return QGuiApplication::styleHints()->startDragDistance();
}

qsizetype MemoEdit::PositionAt(QPoint viewportPoint) const
{
    bool atLineEnd = false;
    return PositionAtPoint(viewportPoint, &atLineEnd);
}

QRect MemoEdit::CharacterRect(qsizetype pos) const
{
    pos = std::clamp<qsizetype>(pos, 0, text_.Size());
    const int64_t line = pos == selection_.Caret() ? CaretLine() : layout_.LineOf(pos);
    const std::shared_ptr<const LineGeometry> geometry = Geometry(line);
    const qsizetype offset = pos - layout_.LineStart(line);
    // The character's box, wherever its direction puts it; a caret's width at the line's end.
    const double x = ViewX(*geometry, offset);
    const double x2 =
        offset < geometry->Size() ? ViewX(*geometry, geometry->NextOffset(offset)) : x + 1;
    return QRect(int(std::min(x, x2)), RowTop(line), std::max(1, int(std::ceil(std::abs(x2 - x)))),
                 geometry->Height());
}

QRect MemoEdit::CaretRect() const
{
    const int64_t line = CaretLine();
    const std::shared_ptr<const LineGeometry> geometry = Geometry(line);
    const double x = ViewX(*geometry, selection_.Caret() - layout_.LineStart(line));
    return QRect(int(x), RowTop(line), 1, geometry->Height());
}

std::pair<qsizetype, qsizetype> MemoEdit::LineRangeAt(qsizetype pos) const
{
    const int64_t line = layout_.LineOf(std::clamp<qsizetype>(pos, 0, text_.Size()));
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
    // In lines, as the stock control's: the last page is the rows that fit above the text's end.
    QScrollBar* bar = verticalScrollBar();
    const int64_t lastPage = RowsFittingAbove(layout_.LineCount());
    const int64_t maximum = std::max<int64_t>(0, layout_.LineCount() - lastPage);
    topLine_ = std::clamp<int64_t>(topLine_, 0, maximum);
    const int64_t top = topLine_;
    if (bar->pageStep() != lastPage)
        bar->setPageStep(int(lastPage));
    if (bar->maximum() != maximum)
        bar->setRange(0, int(maximum));
    if (bar->value() != top)
        bar->setValue(int(top));
    topLine_ = top;
}

void MemoEdit::EnsureCaretVisible()
{
    int64_t line = CaretLine();
    if (line < topLine_) {
        SetTopLine(line);
    } else if (line >= topLine_ + FullVisibleLines()) {
        // The lines above the caret are wrapped first where they are pending, which may move
        // the caret's line.
        for (int64_t shown = -1; shown != line; line = CaretLine()) {
            shown = line;
            layout_.WrapLines(line - RowsFittingAbove(line + 1) + 1, line);
        }
        SetTopLine(line - RowsFittingAbove(line + 1) + 1);
    } else {
        SyncScrollBar();
    }
}

void MemoEdit::ScrollToPosition(qsizetype pos)
{
    const int64_t line = layout_.LineOf(std::clamp<qsizetype>(pos, 0, text_.Size()));
    if (line < topLine_ || line >= topLine_ + FullVisibleLines())
        SetTopLine(line);
    Refresh();
}

void MemoEdit::CatchUp()
{
    refreshTimer_.stop();
    refreshScheduled_ = false;
    AnnounceAppended();
    repaintFrom_ = -1;
    SyncScrollBar();
}

void MemoEdit::Refresh()
{
    CatchUp();
    viewport()->update();
}

MemoEdit::RowsAround MemoEdit::RowsAroundCaret() const
{
    const int64_t line = CaretLine();
    RowsAround rows{std::max<int64_t>(0, line - 2), {}};
    for (int64_t l = rows.first; l < std::min(layout_.LineCount(), line + 12); ++l)
        rows.heights.push_back(RowHeight(l));
    return rows;
}

void MemoEdit::RefreshEdited(const RowsAround& before, const WrapLayout::Change& changed)
{
    CatchUp();
    // The line before and the one after are laid out with the changed lines as their context.
    const int64_t from = std::max<int64_t>(0, changed.first - 1);
    const int64_t to = std::min(layout_.LineCount(), changed.end + 1);
    // The rows below stay where they were if the changed lines kept their count and heights.
    bool rowsStay = !changed.countChanged && changed.first >= before.first &&
                    changed.end <= before.first + int64_t(before.heights.size());
    for (int64_t l = changed.first; rowsStay && l < changed.end; ++l)
        rowsStay = RowHeight(l) == before.heights[size_t(l - before.first)];
    const int height = viewport()->height();
    const int top = std::max(0, RowTop(from));
    const int bottom = rowsStay ? std::min(height, RowTop(to)) : height;
    if (bottom > top)
        viewport()->update(0, top, viewport()->width(), bottom - top);
}

void MemoEdit::AnnounceAppended()
{
    if (unannouncedFrom_ < 0)
        return;
    const qsizetype from = std::exchange(unannouncedFrom_, -1);
    std::u16string scratch;
    AnnounceEdit(this, from, {}, text_.View(from, text_.Size() - from, scratch));
}

void MemoEdit::ShowAppended()
{
    refreshScheduled_ = false;
    AnnounceAppended();
    SyncScrollBar();
    const qsizetype from = std::exchange(repaintFrom_, -1);
    if (from < 0)
        return;
    const int y = std::max(0, RowTop(layout_.LineOf(from)));
    // Lines that begin below the view show nothing.
    if (y < viewport()->height())
        viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
}

void MemoEdit::ScheduleRefresh()
{
    // A flag of its own rather than the timer's state: this runs on every append.
    if (!refreshScheduled_) {
        // Further calls do nothing until Refresh or ShowAppended resets the flag, so a burst of
        // appends shares one refresh.
        refreshScheduled_ = true;
        refreshTimer_.start();
    }
}

void MemoEdit::scrollContentsBy(int, int)
{
    // Here the bar leads and topLine_ follows, the reverse of SyncScrollBar.
    topLine_ = verticalScrollBar()->value();
    viewport()->update();
}

void MemoEdit::RestartBlink()
{
    // The caret shows at once, so it does not vanish while it is being moved. The flash time
    // covers on and off together, hence half of it: 1000 ms gives a change every 500. At zero the
    // timer is not started.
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
    const qsizetype selStart = selection_.Start(), selEnd = selection_.End();
    // Only the lines that cross the area to repaint, wrapped first where they are pending (the
    // rows a view can show, as low as they may be).
    layout_.WrapLines(ShownTop(),
                      ShownTop() + 2 * (viewport()->height() / measure_.LineHeight()) + 2);
    // Finding the caret's line may wrap text above the view, which moves the view's lines.
    const int64_t caretLine = CaretLine();
    const QRect area = e->rect();
    int64_t line = ShownTop();
    int y = TopMargin();
    // Counted anew for each line: a line below those wrapped above may wrap more.
    for (; line + 1 < layout_.LineCount(); ++line) {
        const int height = RowHeight(line);
        if (y + height > area.top())
            break;
        y += height;
    }

    for (; line < layout_.LineCount() && y <= area.bottom(); ++line) {
        const qsizetype start = layout_.LineStart(line);
        const qsizetype end = layout_.LineEnd(line);
        const qsizetype limit = layout_.LineLimit(line);
        const std::shared_ptr<const LineGeometry> geometry = Geometry(line);
        const int height = geometry->Height();
        LineGeometry::Paint how;
        // The selection shows only while the control has the focus.
        if (focused && selStart < limit && selEnd > start) {
            how.selFrom = std::max(selStart, start) - start;
            how.selTo = std::min(selEnd, end) - start;
            how.breakSelected = selEnd > end && end < limit;
        }
        geometry->Draw(painter, QPointF(Margin, y), pal, how);
        // While composing, the input method's cursor stands in the preedit.
        const bool caretShown = preedit_.Empty() ? caretShown_ : preedit_.cursorShown;
        if (focused && line == caretLine && caretShown) {
            const double x = ViewX(*geometry, selection_.Caret() - start);
            painter.fillRect(QRectF(x, y, 1, height), pal.color(QPalette::Text));
        }
        y += height;
    }
}

void MemoEdit::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The wrapping depends on the width alone, so a change of height needs only the scroll range
    // and a repaint.
    if (viewport()->width() != layoutWidth_)
        Relayout();
    else
        Refresh();
}

void MemoEdit::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The new font must be in measure_ first, because Relayout wraps and measures with it.
        measure_.SetFont(font());
        Relayout();
    }
}
