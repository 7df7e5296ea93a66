// The output text control driven as a user and the program drive it: text typed, pasted, set and
// appended from pieces of many scripts, line breaks and separators, lone surrogates and marks;
// keys, selections, clicks and drags, resizes, input-method compositions, scrolling, painting
// and queries at any offset. After each step the caret and the selection lie inside the text;
// at the end the lines cover the text in ascending order and, where the rules need no context
// beyond what the wrap gives them, fall where a control given the same text from scratch puts
// them.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "memo/memo_edit.h"

namespace {
// The input, read a byte at a time; past its end, zeros.
class Bytes
{
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    int Next() { return at_ < size_ ? data_[at_++] : 0; }
    // A number from lo to hi.
    int In(int lo, int hi) { return lo + (Next() | Next() << 8) % (hi - lo + 1); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const QString Pieces[] = {
    QStringLiteral(u"a"),
    QStringLiteral(u"Zq"),
    QStringLiteral(u" "),
    QStringLiteral(u"  "),
    QStringLiteral(u" -25"),
    QStringLiteral(u" 1.5E-10"),
    QStringLiteral(u"\t"),
    QStringLiteral(u"\n"),
    QStringLiteral(u"\r"),
    QStringLiteral(u"\r\n"),
    QStringLiteral(u"\u2028"),
    QStringLiteral(u"\u2029"),
    QStringLiteral(u"\u0301"),
    QStringLiteral(u"e\u0308\u0304"),
    QStringLiteral(u"\u200B"),
    QStringLiteral(u"\u200D"),
    QStringLiteral(u"\u00A0"),
    QStringLiteral(u"\u0001"),
    QStringLiteral(u"\U0001F600"),
    QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
    QStringLiteral(u"\U0001F1EB\U0001F1EE"),
    QStringLiteral(u"1\uFE0F\u20E3"),
    QString(QChar(0xD83D)),
    QString(QChar(0xDE00)),
    QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD"),
    QStringLiteral(u"\u0645\u0631\u062D\u0628\u0627"),
    QStringLiteral(u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"),
    QStringLiteral(u"\u0928\u092E\u0938\u094D\u0924\u0947"),
    QStringLiteral(u"\u0F40\u0FB5\u0F74"),
    QStringLiteral(u"\u4E2D\u6587"),
    QStringLiteral(u"\u202E"),
    QStringLiteral(u"\u2067"),
    QStringLiteral(u"\u2069"),
};

constexpr qsizetype MaxPasted = 1200;
constexpr qsizetype MaxText = 4000;

QString Piece(Bytes& in)
{
    return Pieces[in.Next() % std::size(Pieces)];
}

QString SomeText(Bytes& in)
{
    QString s;
    for (int n = in.Next() % 8; n > 0; --n)
        s += Piece(in);
    return s;
}

struct KeyPress
{
    int key;
    Qt::KeyboardModifiers modifiers;
};

const KeyPress Keys[] = {
    {Qt::Key_Left, {}},
    {Qt::Key_Right, {}},
    {Qt::Key_Up, {}},
    {Qt::Key_Down, {}},
    {Qt::Key_Home, {}},
    {Qt::Key_End, {}},
    {Qt::Key_PageUp, {}},
    {Qt::Key_PageDown, {}},
    {Qt::Key_Left, Qt::ShiftModifier},
    {Qt::Key_Right, Qt::ShiftModifier},
    {Qt::Key_Up, Qt::ShiftModifier},
    {Qt::Key_Down, Qt::ShiftModifier},
    {Qt::Key_End, Qt::ShiftModifier},
    {Qt::Key_PageDown, Qt::ShiftModifier},
    {Qt::Key_Left, Qt::ControlModifier},
    {Qt::Key_Right, Qt::ControlModifier},
    {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Home, Qt::ControlModifier},
    {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Backspace, {}},
    {Qt::Key_Delete, {}},
    {Qt::Key_Backspace, Qt::ControlModifier},
    {Qt::Key_Delete, Qt::ControlModifier},
    {Qt::Key_Return, {}},
    {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Y, Qt::ControlModifier},
    {Qt::Key_A, Qt::ControlModifier},
    {Qt::Key_C, Qt::ControlModifier},
    {Qt::Key_X, Qt::ControlModifier},
    {Qt::Key_V, Qt::ControlModifier},
};

void Send(QWidget& to, QEvent& e)
{
    QCoreApplication::sendEvent(&to, &e);
}

void Press(MemoEdit& memo, const KeyPress& k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, text);
    Send(memo, press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, text);
    Send(memo, release);
}

void Mouse(MemoEdit& memo, Bytes& in)
{
    static const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseMove,
                                         QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick};
    const QEvent::Type type = types[in.Next() % std::size(types)];
    QWidget* view = memo.viewport();
    const QPointF p(in.In(-40, view->width() + 40), in.In(-40, view->height() + 40));
    const Qt::KeyboardModifiers modifiers = in.Next() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier;
    QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
    Send(*view, e);
}

void Compose(MemoEdit& memo, Bytes& in)
{
    if (in.Next() % 3 == 0) {
        // A commit that replaces text around the caret, in or out of range.
        QInputMethodEvent commit;
        commit.setCommitString(SomeText(in), in.In(-6, 6), in.In(0, 8));
        Send(memo, commit);
        return;
    }
    const QString preedit = SomeText(in);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QList<QInputMethodEvent::Attribute> attributes;
    for (int n = in.Next() % 4; n > 0; --n) {
        switch (in.Next() % 3) {
        case 0:
            attributes.append({QInputMethodEvent::Cursor, in.In(-2, 10), in.Next() % 2, {}});
            break;
        case 1:
            attributes.append(
                {QInputMethodEvent::TextFormat, in.In(-2, 10), in.In(-2, 10), underline});
            break;
        default:
            attributes.append({QInputMethodEvent::Selection, in.In(-2, 40), in.In(-2, 40), {}});
            break;
        }
    }
    QInputMethodEvent e(preedit, attributes);
    Send(memo, e);
}

void Query(const MemoEdit& memo, Bytes& in)
{
    const qsizetype pos = in.In(-3, int(memo.Length()) + 3);
    static_cast<void>(memo.CharacterRect(pos));
    static_cast<void>(memo.LineRangeAt(pos));
    static_cast<void>(memo.TextRange(pos, in.In(-3, int(memo.Length()) + 3)));
    static_cast<void>(memo.PositionAt(QPoint(in.In(-40, 700), in.In(-40, 500))));
    static_cast<void>(memo.SelectedText());
    static const Qt::InputMethodQuery queries[] = {
        Qt::ImCursorRectangle, Qt::ImSurroundingText,  Qt::ImCursorPosition,
        Qt::ImAnchorPosition,  Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
        Qt::ImTextAfterCursor, Qt::ImAbsolutePosition,
    };
    for (Qt::InputMethodQuery q : queries)
        static_cast<void>(static_cast<const QWidget&>(memo).inputMethodQuery(q));
}

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "does not hold: %s\n", what);
        std::abort();
    }
}

std::vector<qsizetype> LineStarts(const MemoEdit& memo)
{
    std::vector<qsizetype> starts{0};
    for (;;) {
        const auto [start, limit] = memo.LineRangeAt(starts.back());
        Check(start == starts.back(), "each line starts where the one before ends");
        if (limit >= memo.Length())
            return starts;
        Check(limit > start, "the lines ascend");
        starts.push_back(limit);
    }
}

// Thai, Lao, Khmer and Myanmar words come from a dictionary over a whole run of letters; over a
// long run the wrap asks it about windows, and the breaks may differ from a wrap from scratch.
bool DictionaryWords(const QString& text)
{
    for (QChar c : text)
        if ((c.unicode() >= 0x0E00 && c.unicode() < 0x1100) ||
            (c.unicode() >= 0x1780 && c.unicode() < 0x1800))
            return true;
    return false;
}

QWidget* window = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "memo_edit_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    window = new QWidget;
    window->resize(1400, 900);
    window->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    QGuiApplication::clipboard()->clear();
    MemoEdit memo(window);
    memo.setGeometry(8, 48, 601, 297);
    memo.show();
    memo.setFocus();
    for (int step = 0; in.More() && step < 400; ++step) {
        const int op = in.Next() % 16;
        // The text grows to a few thousand units at most.
        if (op <= 4 && memo.Length() > MaxText)
            continue;
        switch (op) {
        case 0:
        case 1:
            Press(memo, {0, {}}, Piece(in));
            break;
        case 2: {
            // A paste of a long run, as from the clipboard: longer than the wrap measures whole,
            // but short enough that lines one cluster wide, which each scan the rules' context
            // over a thousand units ahead, stay within the run's time.
            const QString piece = Piece(in);
            const qsizetype room = std::max<qsizetype>(0, MaxPasted - memo.Length());
            memo.InsertText(
                piece.repeated(std::min<qsizetype>(in.In(1, 1500), room / piece.size())));
            break;
        }
        case 3:
            memo.SetText(SomeText(in));
            break;
        case 4:
            memo.Append(SomeText(in));
            break;
        case 5:
        case 6:
            Press(memo, Keys[in.Next() % std::size(Keys)]);
            break;
        case 7:
            memo.SetSelStart(in.In(-3, int(memo.Length()) + 3));
            memo.SetSelLength(in.In(-3, int(memo.Length()) + 3));
            break;
        case 8:
        case 9:
            Mouse(memo, in);
            break;
        case 10:
            memo.resize(in.In(1, 700), in.In(1, 400));
            break;
        case 11:
            Compose(memo, in);
            break;
        case 12: {
            QFont font = memo.font();
            font.setPixelSize(in.In(4, 40));
            memo.setFont(font);
            break;
        }
        case 13:
            if (in.Next() % 2 == 0) {
                memo.verticalScrollBar()->setValue(in.In(0, 5000));
            } else {
                const QPointF p(10, 10);
                QWheelEvent wheel(p, memo.viewport()->mapToGlobal(p), {}, {0, in.In(-480, 480)},
                                  Qt::NoButton, {}, Qt::NoScrollPhase, false);
                Send(*memo.viewport(), wheel);
            }
            break;
        case 14:
            switch (in.Next() % 4) {
            case 0:
                memo.SetReadOnly(!memo.ReadOnly());
                break;
            case 1:
                memo.SetCapacity(in.In(0, 3000));
                break;
            case 2:
                static_cast<void>(memo.grab());
                break;
            default:
                QCoreApplication::processEvents();
                break;
            }
            break;
        default:
            Query(memo, in);
            break;
        }
        const qsizetype length = memo.Length();
        Check(memo.Text().size() == length, "the length is the text's");
        Check(memo.SelStart() >= 0 && memo.SelLength() >= 0 &&
                  memo.SelStart() + memo.SelLength() <= length,
              "the selection lies inside the text");
        Check(memo.CaretPosition() == memo.SelStart() ||
                  memo.CaretPosition() == memo.SelStart() + memo.SelLength(),
              "the caret is at an end of the selection");
    }
    // No composition left, so that the text is the control's own.
    QInputMethodEvent end;
    Send(memo, end);
    static_cast<void>(memo.grab());
    const std::vector<qsizetype> starts = LineStarts(memo);
    if (!DictionaryWords(memo.Text())) {
        MemoEdit fresh(window);
        fresh.setFont(memo.font());
        fresh.setGeometry(memo.geometry());
        fresh.show();
        fresh.SetText(memo.Text());
        Check(LineStarts(fresh) == starts, "the lines fall where a wrap from scratch puts them");
    }
    return 0;
}
