#pragma once

#include "memo/text_buffer.h"
#include "memo/wrap_layout.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

class QMenu;

// A multi-line, word-wrapping plain-text editor built to stay fast on one very long line that grows
// by appends. Vertical scroll bar only. Offsets are in UTF-16 code units.
class MemoEdit : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    static constexpr qsizetype DefaultCapacity = qsizetype(64) * 1024 * 1024;

    explicit MemoEdit(QWidget* parent = nullptr);
    ~MemoEdit() override;

    QString Text() const;
    // Replaces the whole text; caret to the start, view to the top. Returns false and keeps the
    // text when the new text would exceed the capacity. A text equal to the present one changes
    // nothing.
    bool SetText(const QString& text);
    void Clear();
    // Same as SetText(Text() + suffix), at the cost of the suffix. The caret goes to the start as
    // with SetText, but the view only follows it when the caret had to move, so a user who
    // scrolls while text streams in is not snapped back on every append.
    bool Append(QStringView suffix);
    qsizetype Length() const;

    qsizetype Capacity() const;
    // Text already beyond a lowered capacity stays; only growth is refused.
    void SetCapacity(qsizetype capacity);

    // Setting the start leaves an empty selection with the caret there.
    void SetSelStart(qsizetype start);
    // Extends the selection from its start, puts the caret at its end and scrolls it into view.
    void SetSelLength(qsizetype length);
    qsizetype SelStart() const;
    qsizetype SelLength() const;
    qsizetype CaretPosition() const;

    QString SelectedText() const;
    QString TextRange(qsizetype from, qsizetype to) const;
    void SelectAll();
    void Copy() const;
    void Cut();
    void Paste();
    void DeleteSelection();
    // Replaces the selection by text as the user's typing would; false when over capacity.
    bool InsertText(const QString& text);
    void Undo();
    void Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The context menu's entries, wired to this control; the caller owns the menu.
    QMenu* CreateContextMenu(QWidget* parent);

    // Geometry in viewport coordinates, for accessibility and input methods.
    QRect CharacterRect(qsizetype pos) const;
    qsizetype PositionAt(QPoint viewportPoint) const;
    void ScrollToPosition(qsizetype pos);

  signals:
    void TextChanged();

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        PageUp,
        PageDown,
        LineStart,
        LineEnd,
        DocStart,
        DocEnd
    };
    enum class EditKind { Typing, Other };
    struct UndoStep
    {
        qsizetype pos;
        std::u16string removed;
        std::u16string inserted;
        qsizetype anchorBefore;
        qsizetype caretBefore;
        EditKind kind;
    };

    double MeasureText(std::u16string_view s) const;
    double MeasureComplex(std::u16string_view s) const;
    double MeasureRange(qsizetype from, qsizetype to) const;
    void UpdateFontMetrics();
    void Relayout();
    // Where pos stands on the line that starts at lineStart, in viewport coordinates; spaces
    // that overhang the right edge leave it at the edge.
    double ViewX(qsizetype lineStart, qsizetype pos) const;
    double WrapWidth() const;
    int FullVisibleLines() const;

    // Replaces the whole text without the equality shortcut.
    void ReplaceAll(std::u16string_view text);
    // Replaces [pos, pos + removed) by text as a user edit; false when over capacity.
    bool ReplaceRange(qsizetype pos, qsizetype removed, QStringView text, EditKind kind);
    bool InsertAtCaret(QStringView text, EditKind kind);
    void ApplyStep(const UndoStep& step, bool undo);
    // Applies the newest step of from, undone or redone, and moves it to the other history.
    void MoveNewestStep(std::vector<UndoStep>& from, std::vector<UndoStep>& to, bool undo);
    void ForgetUndo();
    void TextWasChanged(qsizetype pos, qsizetype removed, qsizetype inserted);

    qsizetype SelEnd() const;
    // Selects anchor .. caret, the caret drawn at the start of its line, no column remembered.
    void PlaceSelection(qsizetype anchor, qsizetype caret);
    void SetCaret(qsizetype pos, bool select, bool atLineEnd = false);
    void MoveCaret(Move move, bool select);
    qsizetype WordLeftOf(qsizetype pos) const;
    qsizetype WordRightOf(qsizetype pos) const;
    qsizetype StepLeft(qsizetype pos) const;
    qsizetype StepRight(qsizetype pos) const;
    int64_t CaretLine() const;
    // The position on line whose x is nearest to x; atLineEnd tells whether it is the end of a
    // line that wraps, shown at that line's end rather than at the next line's start.
    qsizetype PositionInLine(int64_t line, double x, bool* atLineEnd) const;
    qsizetype PositionAtPoint(QPoint p, bool* atLineEnd) const;
    double CaretX() const;
    // The word, run of spaces or line break at pos.
    std::pair<qsizetype, qsizetype> WordAt(qsizetype pos) const;
    void SelectWordAt(qsizetype pos);
    // Selects the shown line at the point, without its line break.
    void SelectLineAt(QPoint p);
    // Extends the selection to the point of a drag; beyond the top or bottom edge, to the first
    // or last fully shown line (or the text's start or end once that is in view).
    void DragSelectTo(QPoint p);
    // While a drag rests beyond an edge: scrolls toward it, faster the farther out.
    void AutoScroll();
    void EndDrag();
    void UpdatePrimarySelection() const;

    void SetTopLine(int64_t line);
    void EnsureCaretVisible();
    void SyncScrollBar();
    // Repaints at once (after user actions) or at the display rate (while text streams in).
    void Refresh();
    void ScheduleRefresh();
    void RestartBlink();
    void NotifyAccessibleCaret();

    TextBuffer text_;
    WrapLayout layout_;
    qsizetype capacity_ = DefaultCapacity;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool caretAtLineEnd_ = false;
    double goalX_ = -1;
    int64_t topLine_ = 0;

    QFont measureFont_;
    std::vector<double> advances_;
    mutable QHash<QString, double> complexWidths_;
    double spaceWidth_ = 0;
    int lineHeight_ = 1;
    int ascent_ = 0;
    int layoutWidth_ = -1;

    std::vector<UndoStep> undo_;
    std::vector<UndoStep> redo_;
    // Typing joins the last undo step only while the caret has not been moved in between.
    bool typingGoesOn_ = false;
    QString preedit_;

    QTimer refreshTimer_;
    QTimer blinkTimer_;
    bool caretShown_ = true;
    bool dragging_ = false;
    QPoint dragPoint_;
    // A drag that began with a double-click selects whole words around [wordFrom_, wordTo_).
    bool wordDrag_ = false;
    qsizetype wordFrom_ = 0;
    qsizetype wordTo_ = 0;
    QTimer autoScrollTimer_;
    // When and where the last double-click was, to tell a triple-click.
    QElapsedTimer doubleClickClock_;
    QPoint doubleClickPoint_;
};
