#include "memo/memo_edit.h"

#include "memo/memo_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Margin = 3;
// Repaints while text streams in are held to about the display rate.
constexpr int RefreshIntervalMs = 16;
constexpr int AutoScrollIntervalMs = 50;
// Characters up to here are measured one by one from a table; beyond it, and for combining
// marks, a word is measured as a whole (shaping may join its characters).
constexpr char16_t TableLimit = 0x0530;
constexpr double Unknown = -1;
constexpr double Complex = -2;

std::u16string_view View(QStringView s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

QString ToQString(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}
bool IsWordChar(char16_t c)
{
    return !IsSpace(c) && !WrapLayout::IsBreak(c);
}
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// Control characters other than line breaks are shown, and measured, as spaces.
QString DisplayText(QString s)
{
    for (QChar& c : s)
        if (c.unicode() < 0x20)
            c = u' ';
    return s;
}

bool IsPrintable(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7F;
    });
}
} // namespace

MemoEdit::MemoEdit(QWidget* parent)
    : QAbstractScrollArea(parent),
      layout_(text_, [this](std::u16string_view s) { return MeasureText(s); })
{
    InstallMemoAccessibleFactory();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &MemoEdit::Refresh);
    autoScrollTimer_.setInterval(AutoScrollIntervalMs);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &MemoEdit::AutoScroll);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        viewport()->update(CharacterRect(caret_).adjusted(-1, 0, 1, 0));
    });

    UpdateFontMetrics();
    Relayout();
}

MemoEdit::~MemoEdit() = default;

// --- measuring and layout ---

void MemoEdit::UpdateFontMetrics()
{
    // No kerning and no optional shaping: a line's width is then the sum of its characters'
    // advances, so measuring piecewise agrees with painting whole lines.
    measureFont_ = font();
    measureFont_.setKerning(false);
    measureFont_.setStyleStrategy(
        QFont::StyleStrategy(measureFont_.styleStrategy() | QFont::PreferNoShaping));
    const QFontMetricsF metrics(measureFont_);
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = int(std::ceil(metrics.ascent()));
    spaceWidth_ = metrics.horizontalAdvance(u' ');
    advances_.assign(TableLimit, Unknown);
    complexWidths_.clear();
}

double MemoEdit::MeasureText(std::u16string_view s) const
{
    double width = 0;
    for (char16_t c : s) {
        if (c >= TableLimit)
            return MeasureComplex(s);
        double advance = advances_[c];
        if (advance == Unknown) {
            const bool combining = (c >= 0x0300 && c < 0x0370) || (c >= 0x0483 && c < 0x048A);
            advance = c < 0x20    ? spaceWidth_
                      : combining ? Complex
                                  : QFontMetricsF(measureFont_).horizontalAdvance(QChar(c));
            const_cast<std::vector<double>&>(advances_)[c] = advance;
        }
        if (advance == Complex)
            return MeasureComplex(s);
        width += advance;
    }
    return width;
}

double MemoEdit::MeasureComplex(std::u16string_view s) const
{
    const QString text = DisplayText(ToQString(s));
    auto it = complexWidths_.constFind(text);
    if (it != complexWidths_.constEnd())
        return *it;
    if (complexWidths_.size() > 4096)
        complexWidths_.clear();
    const double width = QFontMetricsF(measureFont_).horizontalAdvance(text);
    complexWidths_.insert(text, width);
    return width;
}

double MemoEdit::MeasureRange(qsizetype from, qsizetype to) const
{
    if (to <= from)
        return 0;
    std::u16string scratch;
    return MeasureText(text_.View(from, to - from, scratch));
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
    return std::max(1, (viewport()->height() - Margin) / lineHeight_);
}

void MemoEdit::Relayout()
{
    const int64_t topPos = layout_.LineStart(std::min(topLine_, layout_.LineCount() - 1));
    layoutWidth_ = viewport()->width();
    layout_.SetWidth(WrapWidth());
    topLine_ = layout_.LineOf(topPos);
    Refresh();
}

// --- whole-text operations ---

QString MemoEdit::Text() const
{
    return TextRange(0, Length());
}

QString MemoEdit::TextRange(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, Length());
    to = std::clamp<qsizetype>(to, from, Length());
    QString s(to - from, Qt::Uninitialized);
    text_.Copy(from, to - from, reinterpret_cast<char16_t*>(s.data()));
    return s;
}

bool MemoEdit::SetText(const QString& text)
{
    if (text.size() > capacity_ && text.size() > Length())
        return false;
    if (text.size() == Length()) {
        std::u16string scratch;
        if (text_.View(0, Length(), scratch) == View(text))
            return true;
    }
    ReplaceAll(View(text));
    return true;
}

void MemoEdit::Clear()
{
    if (Length() > 0)
        ReplaceAll({});
}

void MemoEdit::ReplaceAll(std::u16string_view text)
{
    const qsizetype removed = Length();
    text_.Assign(text);
    layout_.Rewrap();
    PlaceSelection(0, 0);
    ForgetUndo();
    SetTopLine(0);
    TextWasChanged(0, removed, Length());
    Refresh();
}

bool MemoEdit::Append(QStringView suffix)
{
    if (suffix.isEmpty())
        return true;
    if (Length() + suffix.size() > capacity_)
        return false;
    const qsizetype oldSize = Length();
    text_.Insert(oldSize, View(suffix));
    layout_.Appended(oldSize);
    ForgetUndo();
    if (caret_ != 0 || anchor_ != 0) {
        PlaceSelection(0, 0);
        topLine_ = 0;
    }
    TextWasChanged(oldSize, 0, suffix.size());
    ScheduleRefresh();
    return true;
}

qsizetype MemoEdit::Length() const
{
    return text_.Size();
}
qsizetype MemoEdit::Capacity() const
{
    return capacity_;
}
void MemoEdit::SetCapacity(qsizetype capacity)
{
    capacity_ = std::max<qsizetype>(0, capacity);
}

void MemoEdit::TextWasChanged(qsizetype pos, qsizetype removed, qsizetype inserted)
{
    if (QAccessible::isActive()) {
        if (removed > 0) {
            QAccessibleTextRemoveEvent event(this, int(pos), QString());
            QAccessible::updateAccessibility(&event);
        }
        if (inserted > 0) {
            QAccessibleTextInsertEvent event(this, int(pos), TextRange(pos, pos + inserted));
            QAccessible::updateAccessibility(&event);
        }
    }
    emit TextChanged();
}

// --- user edits and undo ---

bool MemoEdit::ReplaceRange(qsizetype pos, qsizetype removed, QStringView text, EditKind kind)
{
    const qsizetype newLength = Length() - removed + text.size();
    if (newLength > capacity_ && newLength > Length()) {
        QApplication::beep();
        return false;
    }
    if (removed == 0 && text.isEmpty())
        return true;
    UndoStep step{pos, text_.Substring(pos, removed), std::u16string(View(text)), anchor_, caret_,
                  kind};
    redo_.clear();
    UndoStep* last = undo_.empty() ? nullptr : &undo_.back();
    if (kind == EditKind::Typing && typingGoesOn_ && removed == 0 && last &&
        last->kind == EditKind::Typing && last->removed.empty() &&
        last->pos + qsizetype(last->inserted.size()) == pos)
        last->inserted += step.inserted;
    else
        undo_.push_back(std::move(step));
    text_.Erase(pos, removed);
    text_.Insert(pos, View(text));
    layout_.Edited(pos, removed, text.size());
    typingGoesOn_ = kind == EditKind::Typing;
    PlaceSelection(pos + text.size(), pos + text.size());
    TextWasChanged(pos, removed, text.size());
    EnsureCaretVisible();
    RestartBlink();
    Refresh();
    return true;
}

bool MemoEdit::InsertAtCaret(QStringView text, EditKind kind)
{
    return ReplaceRange(SelStart(), SelLength(), text, kind);
}

void MemoEdit::ApplyStep(const UndoStep& step, bool undo)
{
    const std::u16string& gone = undo ? step.inserted : step.removed;
    const std::u16string& back = undo ? step.removed : step.inserted;
    typingGoesOn_ = false;
    text_.Erase(step.pos, qsizetype(gone.size()));
    text_.Insert(step.pos, back);
    layout_.Edited(step.pos, qsizetype(gone.size()), qsizetype(back.size()));
    const qsizetype end = step.pos + qsizetype(back.size());
    if (undo)
        PlaceSelection(std::min(step.anchorBefore, Length()), std::min(step.caretBefore, Length()));
    else
        PlaceSelection(end, end);
    TextWasChanged(step.pos, qsizetype(gone.size()), qsizetype(back.size()));
    EnsureCaretVisible();
    Refresh();
}

void MemoEdit::Undo()
{
    MoveNewestStep(undo_, redo_, true);
}

void MemoEdit::Redo()
{
    MoveNewestStep(redo_, undo_, false);
}

void MemoEdit::MoveNewestStep(std::vector<UndoStep>& from, std::vector<UndoStep>& to, bool undo)
{
    if (from.empty())
        return;
    UndoStep step = std::move(from.back());
    from.pop_back();
    ApplyStep(step, undo);
    to.push_back(std::move(step));
}

// Replacements by the program are not undoable, as with a fresh text.
void MemoEdit::ForgetUndo()
{
    undo_.clear();
    redo_.clear();
}

// --- selection and caret ---

void MemoEdit::PlaceSelection(qsizetype anchor, qsizetype caret)
{
    anchor_ = anchor;
    caret_ = caret;
    caretAtLineEnd_ = false;
    goalX_ = -1;
}

qsizetype MemoEdit::SelStart() const
{
    return std::min(anchor_, caret_);
}
qsizetype MemoEdit::SelEnd() const
{
    return std::max(anchor_, caret_);
}
qsizetype MemoEdit::SelLength() const
{
    return SelEnd() - SelStart();
}
qsizetype MemoEdit::CaretPosition() const
{
    return caret_;
}
QString MemoEdit::SelectedText() const
{
    return TextRange(SelStart(), SelEnd());
}

void MemoEdit::SetSelStart(qsizetype start)
{
    start = std::clamp<qsizetype>(start, 0, Length());
    PlaceSelection(start, start);
    NotifyAccessibleCaret();
    RestartBlink();
    Refresh();
}

void MemoEdit::SetSelLength(qsizetype length)
{
    const qsizetype start = SelStart();
    PlaceSelection(start, std::clamp<qsizetype>(start + length, 0, Length()));
    EnsureCaretVisible();
    NotifyAccessibleCaret();
    RestartBlink();
    Refresh();
}

void MemoEdit::SelectAll()
{
    PlaceSelection(0, Length());
    EnsureCaretVisible();
    UpdatePrimarySelection();
    NotifyAccessibleCaret();
    Refresh();
}

void MemoEdit::SetCaret(qsizetype pos, bool select, bool atLineEnd)
{
    typingGoesOn_ = false;
    caret_ = std::clamp<qsizetype>(pos, 0, Length());
    if (!select)
        anchor_ = caret_;
    caretAtLineEnd_ = atLineEnd;
    EnsureCaretVisible();
    NotifyAccessibleCaret();
    RestartBlink();
    Refresh();
}

qsizetype MemoEdit::StepLeft(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    --pos;
    if (pos > 0 && IsLowSurrogate(text_.At(pos)) && IsHighSurrogate(text_.At(pos - 1)))
        --pos;
    else if (pos > 0 && text_.At(pos) == u'\n' && text_.At(pos - 1) == u'\r')
        --pos;
    return pos;
}

qsizetype MemoEdit::StepRight(qsizetype pos) const
{
    const qsizetype size = Length();
    if (pos >= size)
        return size;
    const char16_t c = text_.At(pos++);
    if (pos < size && ((IsHighSurrogate(c) && IsLowSurrogate(text_.At(pos))) ||
                       (c == u'\r' && text_.At(pos) == u'\n')))
        ++pos;
    return pos;
}

// Words as a multi-line edit moves by them: Ctrl+Right goes to the start of the next word, and
// a line break counts as a word of its own.
qsizetype MemoEdit::WordRightOf(qsizetype pos) const
{
    const qsizetype size = Length();
    if (pos < size && WrapLayout::IsBreak(text_.At(pos)))
        pos = StepRight(pos);
    else
        while (pos < size && IsWordChar(text_.At(pos)))
            ++pos;
    while (pos < size && IsSpace(text_.At(pos)))
        ++pos;
    return pos;
}

qsizetype MemoEdit::WordLeftOf(qsizetype pos) const
{
    while (pos > 0 && IsSpace(text_.At(pos - 1)))
        --pos;
    if (pos > 0 && WrapLayout::IsBreak(text_.At(pos - 1)))
        return StepLeft(pos);
    while (pos > 0 && IsWordChar(text_.At(pos - 1)))
        --pos;
    return pos;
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
        const qsizetype next = StepRight(pos);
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
    const int64_t row = p.y() < 0 ? -1 : std::max(0, p.y() - Margin) / lineHeight_;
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
    const double w = pos < layout_.LineEnd(line) ? MeasureRange(pos, StepRight(pos)) : 1;
    const int y = Margin + int(line - topLine_) * lineHeight_;
    return QRect(int(x), y, std::max(1, int(std::ceil(w))), lineHeight_);
}

void MemoEdit::MoveCaret(Move move, bool select)
{
    // Without Shift, Left and Right collapse a selection onto its edge.
    if (!select && SelLength() > 0 && (move == Move::Left || move == Move::Right)) {
        SetCaret(move == Move::Left ? SelStart() : SelEnd(), false);
        goalX_ = -1;
        return;
    }
    const int64_t line = CaretLine();
    bool atLineEnd = false;
    qsizetype pos = caret_;
    const bool vertical =
        move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    if (vertical && goalX_ < 0)
        goalX_ = CaretX();
    switch (move) {
    case Move::Left:
        pos = StepLeft(caret_);
        break;
    case Move::Right:
        pos = StepRight(caret_);
        break;
    case Move::WordLeft:
        pos = WordLeftOf(caret_);
        break;
    case Move::WordRight:
        pos = WordRightOf(caret_);
        break;
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const int64_t page = std::max(1, FullVisibleLines() - 1);
        const int64_t step = move == Move::Up       ? -1
                             : move == Move::Down   ? 1
                             : move == Move::PageUp ? -page
                                                    : page;
        const int64_t target = std::clamp<int64_t>(line + step, 0, layout_.LineCount() - 1);
        if (move == Move::PageUp || move == Move::PageDown)
            SetTopLine(topLine_ + (target - line));
        if (target == line)
            pos = step < 0 ? 0 : Length();
        else
            pos = PositionInLine(target, goalX_, &atLineEnd);
        break;
    }
    case Move::LineStart:
        pos = layout_.LineStart(line);
        break;
    case Move::LineEnd:
        pos = layout_.LineEnd(line);
        atLineEnd = line + 1 < layout_.LineCount() && pos == layout_.LineLimit(line);
        break;
    case Move::DocStart:
        pos = 0;
        break;
    case Move::DocEnd:
        pos = Length();
        break;
    }
    const double keepGoal = goalX_;
    SetCaret(pos, select, atLineEnd);
    goalX_ = vertical ? keepGoal : -1;
    if (select)
        UpdatePrimarySelection();
}

std::pair<qsizetype, qsizetype> MemoEdit::WordAt(qsizetype pos) const
{
    const qsizetype size = Length();
    if (size == 0)
        return {0, 0};
    qsizetype probe = pos < size ? pos : pos - 1;
    const char16_t c = text_.At(probe);
    auto same = [&](char16_t d) {
        return IsWordChar(c) ? IsWordChar(d) : IsSpace(c) ? IsSpace(d) : d == c;
    };
    qsizetype from = probe, to = probe + 1;
    if (!WrapLayout::IsBreak(c)) {
        while (from > 0 && same(text_.At(from - 1)))
            --from;
        while (to < size && same(text_.At(to)))
            ++to;
    }
    return {from, to};
}

void MemoEdit::SelectWordAt(qsizetype pos)
{
    const auto [from, to] = WordAt(pos);
    if (from == to)
        return;
    anchor_ = from;
    caret_ = to;
    caretAtLineEnd_ = false;
    EnsureCaretVisible();
    UpdatePrimarySelection();
    NotifyAccessibleCaret();
    Refresh();
}

void MemoEdit::SelectLineAt(QPoint p)
{
    bool atLineEnd = false;
    const qsizetype pos = PositionAtPoint(p, &atLineEnd);
    int64_t line = layout_.LineOf(pos);
    if (atLineEnd && line > 0)
        --line;
    anchor_ = layout_.LineStart(line);
    caret_ = layout_.LineEnd(line);
    caretAtLineEnd_ = line + 1 < layout_.LineCount() && caret_ == layout_.LineLimit(line);
    goalX_ = -1;
    EnsureCaretVisible();
    UpdatePrimarySelection();
    NotifyAccessibleCaret();
    Refresh();
}

// --- clipboard ---

void MemoEdit::Copy() const
{
    if (SelLength() > 0)
        QGuiApplication::clipboard()->setText(SelectedText());
}

void MemoEdit::Cut()
{
    if (SelLength() == 0)
        return;
    Copy();
    DeleteSelection();
}

void MemoEdit::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertAtCaret(text, EditKind::Other);
}

void MemoEdit::DeleteSelection()
{
    if (SelLength() > 0)
        ReplaceRange(SelStart(), SelLength(), {}, EditKind::Other);
}

bool MemoEdit::InsertText(const QString& text)
{
    return InsertAtCaret(text, EditKind::Other);
}

void MemoEdit::UpdatePrimarySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && SelLength() > 0)
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

QMenu* MemoEdit::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool selected = SelLength() > 0;
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
        action->setObjectName(text);
    };
    add(QStringLiteral("Отменить"), QKeySequence::Undo, CanUndo(), &MemoEdit::Undo);
    add(QStringLiteral("Повторить"), QKeySequence::Redo, CanRedo(), &MemoEdit::Redo);
    menu->addSeparator();
    add(QStringLiteral("Вырезать"), QKeySequence::Cut, selected, &MemoEdit::Cut);
    add(QStringLiteral("Копировать"), QKeySequence::Copy, selected, &MemoEdit::Copy);
    add(QStringLiteral("Вставить"), QKeySequence::Paste,
        !QGuiApplication::clipboard()->text().isEmpty(), &MemoEdit::Paste);
    add(QStringLiteral("Удалить"), QKeySequence::Delete, selected, &MemoEdit::DeleteSelection);
    menu->addSeparator();
    add(QStringLiteral("Выделить все"), QKeySequence::SelectAll, Length() > 0,
        &MemoEdit::SelectAll);
    return menu;
}

// --- scrolling and repainting ---

void MemoEdit::SetTopLine(int64_t line)
{
    topLine_ = std::clamp<int64_t>(line, 0, std::max<int64_t>(0, layout_.LineCount() - 1));
    SyncScrollBar();
}

void MemoEdit::SyncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int64_t maximum = std::max<int64_t>(0, layout_.LineCount() - FullVisibleLines());
    topLine_ = std::clamp<int64_t>(topLine_, 0, maximum);
    const int64_t top = topLine_;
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
    SyncScrollBar();
    viewport()->update();
}

void MemoEdit::ScheduleRefresh()
{
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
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

void MemoEdit::NotifyAccessibleCaret()
{
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

void MemoEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(measureFont_);
    const QPalette& pal = palette();
    const bool focused = hasFocus();
    const qsizetype selStart = SelStart(), selEnd = SelEnd();
    const int64_t count = layout_.LineCount();
    const int64_t top = std::clamp<int64_t>(topLine_, 0, count - 1);
    const int64_t last = std::min(count, top + viewport()->height() / lineHeight_ + 2);
    const int64_t caretLine = CaretLine();
    const int width = viewport()->width();

    for (int64_t line = top; line < last; ++line) {
        const int y = Margin + int(line - top) * lineHeight_;
        const qsizetype start = layout_.LineStart(line);
        const qsizetype end = layout_.LineEnd(line);
        const QString text = DisplayText(TextRange(start, end));
        const QPointF origin(Margin, y + ascent_);
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(origin, text);

        const qsizetype limit = layout_.LineLimit(line);
        if (focused && selStart < limit && selEnd > start &&
            !(selStart == limit && line + 1 < count)) {
            const qsizetype a = std::max(selStart, start), b = std::min(selEnd, end);
            const double x1 = Margin + MeasureRange(start, a);
            double x2 = Margin + MeasureRange(start, b);
            if (selEnd > end && end < limit)
                x2 += spaceWidth_; // the selected line break
            const QRectF band(x1, y, std::max(0.0, std::min<double>(x2, width) - x1), lineHeight_);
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
                const QFontMetricsF metrics(measureFont_);
                const QRectF box(x, y, metrics.horizontalAdvance(preedit_), lineHeight_);
                painter.fillRect(box, pal.color(QPalette::Base));
                QFont underlined = measureFont_;
                underlined.setUnderline(true);
                painter.setFont(underlined);
                painter.drawText(QPointF(x, y + ascent_), preedit_);
                painter.setFont(measureFont_);
            } else if (caretShown_) {
                painter.fillRect(QRectF(x, y, 1, lineHeight_), pal.color(QPalette::Text));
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
        UpdateFontMetrics();
        Relayout();
    }
}

// --- input ---

namespace {
struct KeyMove
{
    QKeySequence::StandardKey key;
    int move; // MemoEdit::Move, kept as int since the enum is private
    bool select;
};
} // namespace

bool MemoEdit::event(QEvent* e)
{
    // Keys this control handles itself are not taken by the window's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QKeySequence::StandardKey own[] = {QKeySequence::Copy,
                                                 QKeySequence::Cut,
                                                 QKeySequence::Paste,
                                                 QKeySequence::Undo,
                                                 QKeySequence::Redo,
                                                 QKeySequence::SelectAll,
                                                 QKeySequence::Delete,
                                                 QKeySequence::MoveToNextWord,
                                                 QKeySequence::MoveToPreviousWord,
                                                 QKeySequence::MoveToStartOfDocument,
                                                 QKeySequence::MoveToEndOfDocument};
        const bool printable =
            IsPrintable(key->text()) && !(key->modifiers() & Qt::ControlModifier);
        if (printable || std::any_of(std::begin(own), std::end(own),
                                     [key](auto k) { return key->matches(k); })) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void MemoEdit::keyPressEvent(QKeyEvent* e)
{
    static const KeyMove moves[] = {
        {QKeySequence::MoveToNextChar, int(Move::Right), false},
        {QKeySequence::MoveToPreviousChar, int(Move::Left), false},
        {QKeySequence::MoveToNextWord, int(Move::WordRight), false},
        {QKeySequence::MoveToPreviousWord, int(Move::WordLeft), false},
        {QKeySequence::MoveToNextLine, int(Move::Down), false},
        {QKeySequence::MoveToPreviousLine, int(Move::Up), false},
        {QKeySequence::MoveToNextPage, int(Move::PageDown), false},
        {QKeySequence::MoveToPreviousPage, int(Move::PageUp), false},
        {QKeySequence::MoveToStartOfLine, int(Move::LineStart), false},
        {QKeySequence::MoveToEndOfLine, int(Move::LineEnd), false},
        {QKeySequence::MoveToStartOfDocument, int(Move::DocStart), false},
        {QKeySequence::MoveToEndOfDocument, int(Move::DocEnd), false},
        {QKeySequence::SelectNextChar, int(Move::Right), true},
        {QKeySequence::SelectPreviousChar, int(Move::Left), true},
        {QKeySequence::SelectNextWord, int(Move::WordRight), true},
        {QKeySequence::SelectPreviousWord, int(Move::WordLeft), true},
        {QKeySequence::SelectNextLine, int(Move::Down), true},
        {QKeySequence::SelectPreviousLine, int(Move::Up), true},
        {QKeySequence::SelectNextPage, int(Move::PageDown), true},
        {QKeySequence::SelectPreviousPage, int(Move::PageUp), true},
        {QKeySequence::SelectStartOfLine, int(Move::LineStart), true},
        {QKeySequence::SelectEndOfLine, int(Move::LineEnd), true},
        {QKeySequence::SelectStartOfDocument, int(Move::DocStart), true},
        {QKeySequence::SelectEndOfDocument, int(Move::DocEnd), true},
    };
    for (const KeyMove& m : moves) {
        if (e->matches(m.key)) {
            MoveCaret(Move(m.move), m.select);
            return;
        }
    }
    if (e->matches(QKeySequence::SelectAll))
        SelectAll();
    else if (e->matches(QKeySequence::Copy))
        Copy();
    else if (e->matches(QKeySequence::Cut))
        Cut();
    else if (e->matches(QKeySequence::Paste))
        Paste();
    else if (e->matches(QKeySequence::Undo))
        Undo();
    else if (e->matches(QKeySequence::Redo))
        Redo();
    else if (e->matches(QKeySequence::DeleteStartOfWord) && SelLength() > 0)
        DeleteSelection();
    else if (e->matches(QKeySequence::DeleteStartOfWord))
        ReplaceRange(WordLeftOf(caret_), caret_ - WordLeftOf(caret_), {}, EditKind::Other);
    else if (e->matches(QKeySequence::DeleteEndOfWord) && SelLength() > 0)
        DeleteSelection();
    else if (e->matches(QKeySequence::DeleteEndOfWord))
        ReplaceRange(caret_, WordRightOf(caret_) - caret_, {}, EditKind::Other);
    else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
        if (SelLength() > 0)
            DeleteSelection();
        else if (caret_ > 0)
            ReplaceRange(StepLeft(caret_), caret_ - StepLeft(caret_), {}, EditKind::Other);
    } else if (e->matches(QKeySequence::Delete) ||
               (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier)) {
        if (SelLength() > 0)
            DeleteSelection();
        else if (caret_ < Length())
            ReplaceRange(caret_, StepRight(caret_) - caret_, {}, EditKind::Other);
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        InsertAtCaret(u"\n", EditKind::Other);
    else if (IsPrintable(e->text()) && !(e->modifiers() & Qt::ControlModifier))
        InsertAtCaret(e->text(), EditKind::Typing);
    else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        qsizetype from = SelStart(), removed = SelLength();
        if (removed == 0 && e->replacementLength() > 0) {
            from = std::clamp<qsizetype>(caret_ + e->replacementStart(), 0, Length());
            removed = std::min<qsizetype>(e->replacementLength(), Length() - from);
        }
        ReplaceRange(from, removed, e->commitString(), EditKind::Typing);
    }
    preedit_ = e->preeditString();
    viewport()->update();
    e->accept();
}

QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const int64_t line = CaretLine();
    const qsizetype start = layout_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return measureFont_;
    case Qt::ImCursorRectangle:
        return CharacterRect(caret_).translated(viewport()->pos());
    case Qt::ImSurroundingText:
        return TextRange(start, layout_.LineEnd(line));
    case Qt::ImCursorPosition:
        return int(caret_ - start);
    case Qt::ImAnchorPosition:
        return int(std::clamp<qsizetype>(anchor_, start, layout_.LineEnd(line)) - start);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImAbsolutePosition:
        return int(caret_);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MemoEdit::mousePressEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    bool atLineEnd = false;
    const qsizetype pos = PositionAtPoint(point, &atLineEnd);
    const bool tripleClick =
        doubleClickClock_.isValid() &&
        doubleClickClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - doubleClickPoint_).manhattanLength() <=
            QGuiApplication::styleHints()->startDragDistance();
    doubleClickClock_.invalidate();
    if (e->button() == Qt::LeftButton && tripleClick && !(e->modifiers() & Qt::ShiftModifier)) {
        SelectLineAt(point);
    } else if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        wordDrag_ = false;
        goalX_ = -1;
        SetCaret(pos, e->modifiers() & Qt::ShiftModifier, atLineEnd);
    } else if (e->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        SetCaret(pos, false, atLineEnd);
        if (!text.isEmpty())
            InsertAtCaret(text, EditKind::Other);
    }
}

void MemoEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = e->position().toPoint();
    DragSelectTo(dragPoint_);
    const bool beyondEdge = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (!beyondEdge)
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start();
}

void MemoEdit::DragSelectTo(QPoint p)
{
    bool atLineEnd = false;
    qsizetype pos = 0;
    const int64_t shown = FullVisibleLines();
    if (p.y() < 0)
        pos = topLine_ == 0 ? 0 : PositionInLine(topLine_, p.x() - Margin, &atLineEnd);
    else if (p.y() >= viewport()->height())
        pos = topLine_ + shown >= layout_.LineCount()
                  ? Length()
                  : PositionInLine(topLine_ + shown - 1, p.x() - Margin, &atLineEnd);
    else
        pos = PositionAtPoint(p, &atLineEnd);
    if (wordDrag_) {
        // After a double-click the selection grows by whole words, keeping the first one.
        const auto [from, to] = WordAt(pos);
        anchor_ = pos < wordFrom_ ? wordTo_ : wordFrom_;
        pos = pos < wordFrom_ ? from : std::max(to, wordTo_);
        atLineEnd = false;
    }
    goalX_ = -1;
    SetCaret(pos, true, atLineEnd);
}

void MemoEdit::AutoScroll()
{
    const int height = viewport()->height();
    const int beyond = dragPoint_.y() < 0 ? -dragPoint_.y() : dragPoint_.y() - height + 1;
    if (!dragging_ || beyond <= 0) {
        autoScrollTimer_.stop();
        return;
    }
    const int64_t lines = 1 + beyond / lineHeight_;
    SetTopLine(topLine_ + (dragPoint_.y() < 0 ? -lines : lines));
    DragSelectTo(dragPoint_);
}

void MemoEdit::EndDrag()
{
    dragging_ = false;
    wordDrag_ = false;
    autoScrollTimer_.stop();
}

void MemoEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && dragging_) {
        EndDrag();
        UpdatePrimarySelection();
    }
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    EndDrag();
    SelectWordAt(PositionAt(e->position().toPoint()));
    dragging_ = wordDrag_ = SelLength() > 0;
    wordFrom_ = SelStart();
    wordTo_ = SelEnd();
    doubleClickClock_.start();
    doubleClickPoint_ = e->position().toPoint();
}

void MemoEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void MemoEdit::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
}

void MemoEdit::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blinkTimer_.stop();
    EndDrag();
    viewport()->update();
}
