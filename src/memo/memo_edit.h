#pragma once

#include "memo/edit_history.h"
#include "memo/line_geometry.h"
#include "memo/memo_controller.h"
#include "memo/memo_keys.h"
#include "memo/paragraph_direction.h"
#include "memo/selection_model.h"
#include "memo/text_buffer.h"
#include "memo/text_measure.h"
#include "memo/wrap_layout.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class QMenu;

// Registers, once, the accessibility factory that exposes a MemoEdit's text, caret and selection
// through Qt's text interface (memo_edit_accessible.cpp).
void InstallMemoAccessibleFactory();

// A multi-line, word-wrapping plain-text editor built to stay fast on one very long line that grows
// by appends. Vertical scroll bar only. Offsets are in UTF-16 code units.
//
// The text lives in a TextBuffer, its lines in a WrapLayout, its undo in an EditHistory, the
// caret and selection in a SelectionModel; caret steps come from caret_moves.h, widths from a
// TextMeasure, and the geometry of each shown line (direction, shaping, x of an offset, offset at
// an x, painting) from a LineGeometry. What caret moves, clicks and drags do to the selection is
// decided by a MemoController, which this control serves as its view. The control ties them
// together and owns scrolling. Its code is spread by concern: memo_edit.cpp (text, edits,
// selection, clipboard), memo_view.cpp (geometry, scrolling, painting, the display-rate refresh),
// memo_input.cpp (keys, input method, mouse), memo_edit_accessible.cpp (its face to screen
// readers, which memo_accessible tells of changes). The text and edits call on the view, never
// the reverse: the view reads the buffer and the selection model itself.
class MemoEdit : public QAbstractScrollArea, private MemoView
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

    // Read-only, the user can move the caret, select, copy and scroll, but no edit of theirs
    // reaches the text: keys that edit go on to the parent, the context menu offers no edits,
    // input methods are off. The program's own SetText, Append and Clear still work, and so
    // does the undo history kept from before, once the control is editable again.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }

    qsizetype Capacity() const;
    // Text already beyond a lowered capacity stays; only growth is refused.
    void SetCapacity(qsizetype capacity);

    // Setting the start leaves an empty selection with the caret there.
    void SetSelStart(qsizetype start);
    // Extends the selection from its start, puts the caret at its end and scrolls it into view.
    void SetSelLength(qsizetype length);
    // Selects from anchor to caret, either of which may come first, in one change; reveals the
    // caret.
    void Select(qsizetype anchor, qsizetype caret);
    qsizetype SelStart() const;
    qsizetype SelLength() const;
    qsizetype CaretPosition() const;

    QString SelectedText() const;
    QString TextRange(qsizetype from, qsizetype to) const;
    void SelectAll();
    void Copy() const;
    // The user's edits: none of them change a read-only text.
    void Cut();
    void Paste();
    void DeleteSelection();
    // Replaces the selection by text as the user's typing would; false when over capacity or
    // read-only.
    bool InsertText(const QString& text);
    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // The context menu's entries, wired to this control; the caller owns the menu.
    QMenu* CreateContextMenu(QWidget* parent);

    // Geometry in viewport coordinates, for accessibility and input methods.
    QRect CharacterRect(qsizetype pos) const;
    // The shown (wrapped) line that holds pos: from its start to the next line's start.
    std::pair<qsizetype, qsizetype> LineRangeAt(qsizetype pos) const;
    qsizetype PositionAt(QPoint viewportPoint) const;
    void ScrollToPosition(qsizetype pos);
    // The text itself, read-only, for the units its accessibility adapter reads it by.
    const TextBuffer& Content() const { return text_; }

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
    void connectNotify(const QMetaMethod& signal) override;

  private:
    // Space around the text inside the viewport, in pixels.
    static constexpr int Margin = 3;

    // --- text and edits (memo_edit.cpp) ---
    // Whether a text of newLength may stand: more than the capacity only where it does not grow.
    bool Fits(qsizetype newLength) const { return newLength <= capacity_ || newLength <= Length(); }
    // Replaces the whole text without the equality shortcut.
    void ReplaceAll(std::u16string_view text);
    // Replaces [pos, pos + removed) by text as a user edit; false when over capacity or
    // read-only. Every user edit other than undo and redo ends here. Each change of the text
    // tells accessibility of it, then places the selection, then emits TextChanged.
    bool ReplaceRange(qsizetype pos, qsizetype removed, QStringView text, EditKind kind);
    bool InsertAtCaret(QStringView text, EditKind kind);
    void ApplyStep(EditStep& step, bool undo);
    // Emits TextChanged, at no cost while nothing is connected to it.
    void EmitTextChanged();
    // Before a change other than an append: wraps and announces the text appended so far.
    void SettleAppends();

    // --- selection and caret (memo_edit.cpp) ---
    qsizetype SelEnd() const;
    // The one place the selection model changes: places both ends, with the column a vertical
    // move keeps to (else forgetting it), and tells accessibility what moved, the caret, the
    // selected range or both, if anything did. An edit calls it after its notice of the text, so
    // every notice names a place in the text a listener already has.
    void PlaceSelection(qsizetype anchor, qsizetype caret, bool atLineEnd = false,
                        double goalX = -1);
    // The one way the selection changes other than by an edit: clamps both ends, keeps the
    // column a vertical move gives (else forgets it), ends a run of typing, reveals the caret if
    // asked and repaints. atLineEnd shows a caret at a wrap at the end of the line before.
    void SetSelection(int64_t anchor, int64_t caret, Reveal reveal, bool atLineEnd = false,
                      double goalX = -1) override;
    void UpdatePrimarySelection() const override;

    // --- geometry, scrolling, painting and the display-rate refresh (memo_view.cpp) ---
    // The geometry of a shown line, with the preedit if the caret is on it.
    std::shared_ptr<const LineGeometry> Geometry(int64_t line) const;
    // Whether a shown line of this text is measured by adding advances, in a row of the font's
    // height: left to right, without a preedit.
    bool AddsUp(int64_t line, QStringView text) const;
    // Whether a shown line holds the preedit: the caret's, while the input method composes.
    bool Composing(int64_t line) const;
    // Rows are as tall as their lines (LineGeometry::Height), and the view scrolls by lines: y
    // counts from the top shown line. Past the viewport's edges, where nothing is painted,
    // rows count at the font's height, so that asking costs a screenful of lines at most.
    int RowHeight(int64_t line) const;
    int RowTop(int64_t line) const override;
    // The line whose row holds y (y ≥ 0), or the last line.
    int64_t RowAt(int y) const;
    // How many whole rows of the lines before end fit in the viewport, at least one.
    int RowsFittingAbove(int64_t end) const;
    int RowsFittingIn(int64_t end, int room) const;
    int64_t PageAbove() const override;
    // The margin above the top shown row: only the first line has it.
    int TopMargin() const;
    // The top shown line, within the lines there are.
    int64_t ShownTop() const;
    // Rows far out of view stand at most this far from it.
    static constexpr int64_t ViewLimit = 1 << 24;
    void Relayout();
    // Where offset stands on a line, in viewport coordinates; spaces that overhang an edge
    // leave it at the edge.
    double ViewX(const LineGeometry& geometry, qsizetype offset) const;
    // Where the caret is drawn (in a preedit, at the input method's cursor).
    QRect CaretRect() const;
    double WrapWidth() const;
    // How many whole rows fit in the viewport from the top shown line, at least one.
    int FullVisibleLines() const override;
    int64_t CaretLine() const override;
    double CaretX() const override;
    bool RightToLeft(int64_t pos) const override { return directions_.RightToLeft(pos); }
    // The position on line whose x is nearest to x; atLineEnd tells whether it is the end of a
    // line that wraps, shown at that line's end rather than at the next line's start.
    qsizetype PositionInLine(int64_t line, double x, bool* atLineEnd) const;
    // Where a vertical move to line at x lands: as a click there, but past the end of the text
    // of a line that wraps, before the line's last cluster, on the line.
    int64_t VerticalMoveTarget(int64_t line, double x, bool* atLineEnd) const override;
    int64_t PositionAtPoint(QPoint p, bool* atLineEnd) const override;
    int64_t DragPositionAt(QPoint p, bool* atLineEnd) const override;
    int DoubleClickInterval() const override;
    int ClickDistance() const override;
    int64_t TopLine() const override { return topLine_; }
    void SetTopLine(int64_t line) override;
    void EnsureCaretVisible() override;
    void SyncScrollBar();
    // Takes the place of a display-rate refresh still to come: announces the appends and syncs
    // the scroll bar, leaving what to repaint to the caller.
    void CatchUp();
    // Repaints at once (after user actions) or at the display rate (while text streams in).
    void Refresh();
    // The heights of the rows around the caret's, before an edit.
    struct RowsAround
    {
        int64_t first = 0;
        std::vector<int> heights;
    };
    RowsAround RowsAroundCaret() const;
    // Refresh after an edit, repainting only the rows of the lines it changed and the lines on
    // either side, or all below them where rows moved.
    void RefreshEdited(const RowsAround& before, const WrapLayout::Change& changed);
    void ScheduleRefresh();
    // Tells accessibility the text appended since it was last told. Appends are announced with
    // the refresh at the display rate, and before anything else is announced or the text changes
    // otherwise, so that every notice describes the text a listener already has.
    void AnnounceAppended();
    // The display-rate refresh of appends: announces them and repaints only the lines they
    // changed, when those are in view.
    void ShowAppended();
    // Wraps a slice of the text an edit left pending, while the user is idle, until none is left.
    void WrapPendingSlice();
    void RestartBlink();

    // --- keys, input method and mouse (memo_input.cpp) ---
    // Whether a key's command does anything here; read-only, the others go on to the parent.
    bool Runs(KeyCommand command) const;
    void RunCommand(KeyCommand command);
    // Deletes the selection if there is one, else [from, to).
    void DeleteSelectionOr(qsizetype from, qsizetype to);
    // While a drag rests beyond an edge: scrolls toward it, faster the farther out.
    void AutoScroll();
    void EndDrag();

    TextBuffer text_;
    TextMeasure measure_;
    WrapLayout layout_;
    EditHistory history_;
    qsizetype capacity_ = DefaultCapacity;
    bool readOnly_ = false;
    SelectionModel selection_;
    MemoController controller_{text_, layout_, selection_, *this};
    int64_t topLine_ = 0;
    int layoutWidth_ = -1;
    Preedit preedit_;
    ParagraphDirections directions_{text_};
    // Shown lines laid out by the text engine, by direction and text, with when each was last
    // asked for.
    struct CachedGeometry
    {
        std::shared_ptr<const LineGeometry> geometry;
        uint64_t lastUse = 0;
    };
    mutable QHash<QString, CachedGeometry> geometries_;
    mutable uint64_t geometryUses_ = 0;
    // Where the text appended but not yet announced begins, or -1.
    qsizetype unannouncedFrom_ = -1;
    // The start of the first line that appends changed since the last refresh, or -1.
    qsizetype repaintFrom_ = -1;
    // Whether anything ever connected to TextChanged; until then not even the check is paid for.
    std::atomic<bool> textChangedWatched_ = false;

    QTimer pendingWrapTimer_;
    QTimer refreshTimer_;
    bool refreshScheduled_ = false;
    QTimer blinkTimer_;
    bool caretShown_ = true;
    QPoint dragPoint_;
    QTimer autoScrollTimer_;
    // The clicks' clock, from which the controller tells a triple-click.
    QElapsedTimer clickClock_;
};
