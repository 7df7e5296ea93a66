// The control's face to screen readers: its text, caret and selection through Qt's text interface.
#include "memo/memo_edit.h"

#include "memo/caret_moves.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace {
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
  public:
    explicit MemoAccessible(MemoEdit* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !Memo()->ReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Memo()->ReadOnly();
        s.readOnly = Memo()->ReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Memo()->Text();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Memo()->SelLength() > 0) {
            *start = int(Memo()->SelStart());
            *end = int(Memo()->SelStart() + Memo()->SelLength());
        }
    }
    int selectionCount() const override { return Memo()->SelLength() > 0 ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Memo()->SetSelStart(Memo()->CaretPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Select(start, end);
    }
    int cursorPosition() const override { return int(Memo()->CaretPosition()); }
    void setCursorPosition(int position) override { Memo()->SetSelStart(Stop(position)); }
    QString text(int start, int end) const override { return Memo()->TextRange(start, end); }
    int characterCount() const override { return int(Memo()->Length()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = Memo()->CharacterRect(offset);
        return QRect(Memo()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(Memo()->PositionAt(Memo()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { Memo()->ScrollToPosition(start); }
    // Every unit is answered here, from the segmentation the caret moves by; Qt's own answers
    // never return at some offsets. Lines are the wrapped lines on screen, as a screen reader
    // reads them one by one (Qt's would be the whole text, which a print makes one line of 440
    // thousand characters). An offset of -1 stands for the length, -2 for the caret; one outside
    // the text, and a unit that is not there, give an empty text from -1 to -1.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        const qsizetype pos = Position(offset);
        if (pos < 0 || (boundary == QAccessible::CharBoundary && pos == Memo()->Length()))
            return None(start, end);
        return Answer(UnitAt(pos, boundary), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        const qsizetype pos = Position(offset);
        if (pos < 0 || boundary == QAccessible::NoBoundary)
            return None(start, end);
        const qsizetype unitStart = UnitAt(pos, boundary).from;
        if (unitStart == 0)
            return None(start, end);
        return Answer(UnitAt(unitStart - 1, boundary), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        const qsizetype pos = Position(offset);
        if (pos < 0 || boundary == QAccessible::NoBoundary)
            return None(start, end);
        const qsizetype unitEnd = UnitAt(pos, boundary).to;
        if (unitEnd >= Memo()->Length())
            return None(start, end);
        return Answer(UnitAt(unitEnd, boundary), start, end);
    }
    // The whole text has one set of attributes, so every offset in it lies in one run from its
    // start to its end. A run of nothing at each offset would cost a screen reader one call a
    // character, and Orca joins such runs into one that stops a character short of the line.
    QString attributes(int offset, int* start, int* end) const override
    {
        if (Position(offset) < 0)
            return None(start, end);
        *start = 0;
        *end = int(Memo()->Length());
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        Select(start, end);
        Memo()->InsertText(text);
    }

  private:
    MemoEdit* Memo() const { return static_cast<MemoEdit*>(widget()); }
    // Where the caret stops nearest to an offset a client gives, as a click there would put it:
    // never inside a cluster, where typing would split a surrogate pair.
    qsizetype Stop(int offset) const
    {
        return NearestCaretStop(Memo()->Content(),
                                std::clamp<qsizetype>(offset, 0, Memo()->Length()));
    }
    void Select(int start, int end) { Memo()->Select(Stop(start), Stop(end)); }
    // The position an offset stands for, or -1 outside the text.
    qsizetype Position(int offset) const
    {
        const qsizetype length = Memo()->Length();
        if (offset == -2)
            return Memo()->CaretPosition();
        if (offset == -1)
            return length;
        return offset >= 0 && offset <= length ? offset : -1;
    }
    // The unit of that kind that holds pos, 0 <= pos <= length.
    TextSpan UnitAt(qsizetype pos, QAccessible::TextBoundaryType boundary) const
    {
        const TextBuffer& text = Memo()->Content();
        switch (boundary) {
        case QAccessible::CharBoundary:
            return CharacterAt(text, pos);
        case QAccessible::WordBoundary:
            return WordUnitAt(text, pos);
        case QAccessible::SentenceBoundary:
            return SentenceAt(text, pos);
        case QAccessible::ParagraphBoundary:
            return ParagraphAt(text, pos);
        case QAccessible::LineBoundary: {
            const auto [from, to] = Memo()->LineRangeAt(pos);
            return {from, to};
        }
        case QAccessible::NoBoundary:
            break;
        }
        return {0, text.Size()};
    }
    QString Answer(TextSpan unit, int* start, int* end) const
    {
        *start = int(unit.from);
        *end = int(unit.to);
        return Memo()->TextRange(unit.from, unit.to);
    }
    static QString None(int* start, int* end)
    {
        *start = *end = -1;
        return {};
    }
};

QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MemoEdit") && object && object->isWidgetType())
        return new MemoAccessible(static_cast<MemoEdit*>(object));
    return nullptr;
}
} // namespace

void InstallMemoAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    (void)installed;
}
