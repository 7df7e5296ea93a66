#include "memo/memo_edit.h"

#include "memo/memo_accessible.h"
#include "memo/slider_scroll_bar.h"
#include "memo/text_segmentation.h"
#include "memo/utf16_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {
// Repaints while text streams in are held to about the display rate.
constexpr int RefreshIntervalMs = 16;
constexpr int AutoScrollIntervalMs = 50;
// Text an edit left pending is wrapped in slices of this many units, this long apart: each well
// under a frame, and rare enough to leave typing and scrolling alone.
constexpr int64_t PendingWrapUnits = 8192;
constexpr int PendingWrapIntervalMs = 40;
// Inserts longer than this are read back from the text when undone, rather than kept twice.
constexpr qsizetype LongInsert = 4096;
} // namespace

MemoEdit::MemoEdit(QWidget* parent)
    : QAbstractScrollArea(parent), measure_(font()),
      layout_(
          text_, [this](std::u16string_view s, double x) { return measure_.Width(s, x); },
          FindLineBreaks, FindGraphemeBoundaries)
{
    layout_.SetFitting([this](std::u16string_view s, size_t before, double x,
                              double limitX) { return measure_.Fit(s, before, x, limitX); },
                       [this](std::u16string_view s) { return measure_.Overhang(s); });
    InstallMemoAccessibleFactory();
    setVerticalScrollBar(new SliderScrollBar(Qt::Vertical, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &MemoEdit::ShowAppended);
    autoScrollTimer_.setInterval(AutoScrollIntervalMs);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &MemoEdit::AutoScroll);
    pendingWrapTimer_.setInterval(PendingWrapIntervalMs);
    connect(&pendingWrapTimer_, &QTimer::timeout, this, &MemoEdit::WrapPendingSlice);
    // Where pending text above the view is wrapped, the view stays on its text, and its scroll
    // bar follows once the work at hand is done.
    layout_.SetShiftListener([this](int64_t firstShifted, int64_t delta) {
        if (topLine_ < firstShifted)
            return;
        topLine_ += delta;
        QMetaObject::invokeMethod(this, &MemoEdit::SyncScrollBar, Qt::QueuedConnection);
    });
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    });

    clickClock_.start();
    Relayout();
}

MemoEdit::~MemoEdit() = default;

// --- whole-text operations ---

QString MemoEdit::Text() const
{
    return TextRange(0, Length());
}

QString MemoEdit::TextRange(qsizetype from, qsizetype to) const
{
    return ToQString(text_, from, to);
}

bool MemoEdit::SetText(const QString& text)
{
    if (!Fits(text.size()))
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

// Replacements by the program are not undoable, as with a fresh text.
void MemoEdit::ReplaceAll(std::u16string_view text)
{
    // Appends not yet wrapped need not be: the whole text is wrapped anew below.
    AnnounceAppended();
    // The old text is kept only for a listener, who is told it with the new one.
    const std::u16string old = AccessibilityListens() ? text_.Substring(0, Length()) : u"";
    text_.Assign(text);
    directions_.Clear();
    layout_.Rewrap();
    if (AccessibilityListens())
        AnnounceWholeText(this, ToQString(old), ToQString(text));
    PlaceSelection(0, 0);
    history_.Clear();
    SetTopLine(0);
    EmitTextChanged();
    Refresh();
}

// The print's path: one call per value, so everything here costs only the suffix, and what the
// user sees and a listener hears is brought up to date at the display rate.
bool MemoEdit::Append(QStringView suffix)
{
    if (suffix.isEmpty())
        return true;
    if (!Fits(Length() + suffix.size()))
        return false;
    const qsizetype oldSize = Length();
    // Appending changes the last line and adds lines after it, nothing before.
    if (repaintFrom_ < 0)
        repaintFrom_ = layout_.LineStart(layout_.LineCount() - 1);
    text_.Insert(oldSize, View(suffix));
    directions_.Edited(oldSize, {}, suffix.size());
    layout_.Appended(oldSize);
    history_.Clear();
    if (selection_.Caret() != 0 || selection_.Anchor() != 0) {
        PlaceSelection(0, 0);
        topLine_ = 0;
        repaintFrom_ = 0;
    }
    if (unannouncedFrom_ < 0 && AccessibilityListens())
        unannouncedFrom_ = oldSize;
    EmitTextChanged();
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

void MemoEdit::SetReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    readOnly_ = readOnly;
    // Input methods compose only into a text that takes their result; Qt resets a running one.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (readOnly && !preedit_.Empty()) {
        preedit_ = {};
        viewport()->update();
    }
    AnnounceReadOnlyChanged(this);
}

static QMetaMethod TextChangedSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&MemoEdit::TextChanged);
    return signal;
}

void MemoEdit::EmitTextChanged()
{
    if (textChangedWatched_.load(std::memory_order_relaxed) &&
        isSignalConnected(TextChangedSignal()))
        emit TextChanged();
}

void MemoEdit::connectNotify(const QMetaMethod& signal)
{
    QAbstractScrollArea::connectNotify(signal);
    if (signal == TextChangedSignal())
        textChangedWatched_.store(true, std::memory_order_relaxed);
}

void MemoEdit::SettleAppends()
{
    layout_.Settle();
    AnnounceAppended();
}

// --- user edits and undo ---

bool MemoEdit::ReplaceRange(qsizetype pos, qsizetype removed, QStringView text, EditKind kind)
{
    if (readOnly_)
        return false;
    const qsizetype newLength = Length() - removed + text.size();
    if (!Fits(newLength)) {
        QApplication::beep();
        return false;
    }
    if (removed == 0 && text.isEmpty())
        return true;
    SettleAppends();
    const std::u16string gone = text_.Substring(pos, removed);
    const bool longInsert = kind == EditKind::Other && text.size() > LongInsert;
    history_.Record({pos, gone, longInsert ? std::u16string() : std::u16string(View(text)), kind,
                     longInsert ? text.size() : 0});
    // Without a selection or a preedit to clear, in a paragraph that keeps its direction and a
    // view that stays, only the lines the edit changed are repainted.
    const bool wasRightToLeft = directions_.RightToLeft(pos);
    const bool plainCaret = SelLength() == 0 && preedit_.Empty();
    const int64_t topBefore = topLine_;
    const RowsAround rowsBefore = RowsAroundCaret();
    text_.Erase(pos, removed);
    text_.Insert(pos, View(text));
    directions_.Edited(pos, gone, text.size());
    const WrapLayout::Change changed = layout_.Edited(pos, removed, text.size());
    if (layout_.HasPending())
        pendingWrapTimer_.start();
    AnnounceEdit(this, pos, gone, View(text));
    PlaceSelection(pos + text.size(), pos + text.size());
    EmitTextChanged();
    EnsureCaretVisible();
    RestartBlink();
    if (plainCaret && topLine_ == topBefore && directions_.RightToLeft(pos) == wasRightToLeft)
        RefreshEdited(rowsBefore, changed);
    else
        Refresh();
    return true;
}

bool MemoEdit::InsertAtCaret(QStringView text, EditKind kind)
{
    return ReplaceRange(SelStart(), SelLength(), text, kind);
}

void MemoEdit::ApplyStep(EditStep& step, bool undo)
{
    SettleAppends();
    if (undo && step.insertedInText > 0)
        step.inserted = text_.Substring(step.pos, std::exchange(step.insertedInText, 0));
    const std::u16string& gone = undo ? step.inserted : step.removed;
    const std::u16string& back = undo ? step.removed : step.inserted;
    text_.Erase(step.pos, qsizetype(gone.size()));
    text_.Insert(step.pos, back);
    directions_.Edited(step.pos, gone, qsizetype(back.size()));
    layout_.Edited(step.pos, qsizetype(gone.size()), qsizetype(back.size()));
    if (layout_.HasPending())
        pendingWrapTimer_.start();
    AnnounceEdit(this, step.pos, gone, back);
    // Undone or redone, the caret stands after what came back, without a selection, as in a
    // stock text edit.
    const qsizetype end = step.pos + qsizetype(back.size());
    PlaceSelection(end, end);
    EmitTextChanged();
    EnsureCaretVisible();
    Refresh();
}

void MemoEdit::WrapPendingSlice()
{
    if (!layout_.WrapPending(PendingWrapUnits))
        pendingWrapTimer_.stop();
    SyncScrollBar();
}

// The history is kept while read-only, so undo and redo refuse before taking a step from it.
void MemoEdit::Undo()
{
    if (readOnly_)
        return;
    if (EditStep* step = history_.TakeUndo())
        ApplyStep(*step, true);
}

void MemoEdit::Redo()
{
    if (readOnly_)
        return;
    if (EditStep* step = history_.TakeRedo())
        ApplyStep(*step, false);
}

// --- selection and caret ---

void MemoEdit::PlaceSelection(qsizetype anchor, qsizetype caret, bool atLineEnd, double goalX)
{
    const qsizetype oldAnchor = selection_.Anchor(), oldCaret = selection_.Caret();
    selection_.Place(anchor, caret, atLineEnd, goalX);
    AnnounceSelection(this, oldAnchor, oldCaret, anchor, caret);
}

void MemoEdit::SetSelection(int64_t anchor, int64_t caret, Reveal reveal, bool atLineEnd,
                            double goalX)
{
    // The caret's notice names a place in the text a listener already has.
    AnnounceAppended();
    PlaceSelection(std::clamp<qsizetype>(anchor, 0, Length()),
                   std::clamp<qsizetype>(caret, 0, Length()), atLineEnd, goalX);
    history_.EndTypingRun();
    if (reveal == Reveal::Caret)
        EnsureCaretVisible();
    RestartBlink();
    Refresh();
}

qsizetype MemoEdit::SelStart() const
{
    return selection_.Start();
}
qsizetype MemoEdit::SelEnd() const
{
    return selection_.End();
}
qsizetype MemoEdit::SelLength() const
{
    return SelEnd() - SelStart();
}
qsizetype MemoEdit::CaretPosition() const
{
    return selection_.Caret();
}
QString MemoEdit::SelectedText() const
{
    return TextRange(SelStart(), SelEnd());
}

void MemoEdit::SetSelStart(qsizetype start)
{
    SetSelection(start, start, Reveal::No);
}

void MemoEdit::SetSelLength(qsizetype length)
{
    SetSelection(SelStart(), SelStart() + length, Reveal::Caret);
}

void MemoEdit::Select(qsizetype anchor, qsizetype caret)
{
    SetSelection(anchor, caret, Reveal::Caret);
}

void MemoEdit::SelectAll()
{
    SetSelection(0, Length(), Reveal::Caret);
    UpdatePrimarySelection();
}

// --- clipboard ---

void MemoEdit::Copy() const
{
    if (SelLength() > 0)
        QGuiApplication::clipboard()->setText(SelectedText());
}

void MemoEdit::Cut()
{
    // Read-only, a cut copies nothing either, as it removes nothing.
    if (readOnly_ || SelLength() == 0)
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
    // Read-only, only the entries that do not edit are offered.
    const bool editable = !readOnly_;
    if (editable) {
        add(QStringLiteral("Отменить"), QKeySequence::Undo, CanUndo(), &MemoEdit::Undo);
        add(QStringLiteral("Повторить"), QKeySequence::Redo, CanRedo(), &MemoEdit::Redo);
        menu->addSeparator();
        add(QStringLiteral("Вырезать"), QKeySequence::Cut, selected, &MemoEdit::Cut);
    }
    add(QStringLiteral("Копировать"), QKeySequence::Copy, selected, &MemoEdit::Copy);
    if (editable) {
        add(QStringLiteral("Вставить"), QKeySequence::Paste,
            !QGuiApplication::clipboard()->text().isEmpty(), &MemoEdit::Paste);
        add(QStringLiteral("Удалить"), QKeySequence::Delete, selected, &MemoEdit::DeleteSelection);
    }
    menu->addSeparator();
    add(QStringLiteral("Выделить все"), QKeySequence::SelectAll, Length() > 0,
        &MemoEdit::SelectAll);
    return menu;
}
