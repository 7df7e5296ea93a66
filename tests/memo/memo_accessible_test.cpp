// What a screen reader learns of the output text through Qt's accessible text interface, in
// process: the units it reads by at every offset, held against the caret's own moves.
#include "memo_fixture.h"

#include "memo/memo_accessible.h"
#include "memo/utf16.h"
#include "memo/utf16_qt.h"
#include "qt_print.h"

#include <QAccessible>

#include <vector>

namespace {
using Boundary = QAccessible::TextBoundaryType;
constexpr Boundary Boundaries[] = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                   QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                   QAccessible::LineBoundary,     QAccessible::NoBoundary};

// One answer of the interface: the text and where it lies.
struct Unit
{
    QString text;
    int start = -1;
    int end = -1;
    bool operator==(const Unit&) const = default;
};

void PrintTo(const Unit& u, std::ostream* out)
{
    *out << '"' << u.text.toStdString() << "\" [" << u.start << ", " << u.end << ')';
}

const Unit None{};

// Printed numbers with negatives, a text that starts with a space, one space, one paragraph
// separator, none, mixed scripts, surrogate pairs and a family emoji, sentences and line breaks,
// a line separator.
const std::u16string_view Texts[] = {
    u" 1 -25 345 456",
    u" ",
    u"\u2029",
    u"",
    u" Мир -7 世界 नमस्ते ไทย 9",
    u"a\U0001F600b \U0001F468\u200D\U0001F469\u200D\U0001F467 c\U0001F600",
    u"Hi. There!\nNext\r\nlast one.  ",
    u"ab \n\n cd\n",
    u"abc\u2028def ghi",
};
// A right-to-left paragraph: its units are the same in the text's order, whichever way the arrow
// keys move there.
constexpr std::u16string_view RightToLeft = u"שלום -12 עולם.";

class MemoAccessibleTest : public MemoEditTest
{
  protected:
    QAccessibleTextInterface* Text()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
        return iface ? iface->textInterface() : nullptr;
    }
    Unit UnitAt(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textAtOffset(offset, b, &u.start, &u.end);
        return u;
    }
    Unit UnitBefore(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textBeforeOffset(offset, b, &u.start, &u.end);
        return u;
    }
    Unit UnitAfter(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textAfterOffset(offset, b, &u.start, &u.end);
        return u;
    }
    // The units of a kind in order, walked from the text's start by the units after.
    std::vector<Unit> Chain(Boundary b)
    {
        std::vector<Unit> chain{UnitAt(0, b)};
        while (chain.size() <= size_t(memo.Length()) && chain.back().end < memo.Length())
            chain.push_back(UnitAfter(chain.back().start, b));
        return chain;
    }
    // Where the caret stops going right from the text's start by key, the start included.
    std::vector<int> StopsGoingRight(Qt::KeyboardModifiers modifiers)
    {
        memo.SetSelStart(0);
        std::vector<int> stops{0};
        while (stops.back() < memo.Length() && stops.size() <= size_t(memo.Length())) {
            Key(Qt::Key_Right, modifiers);
            stops.push_back(int(memo.CaretPosition()));
        }
        return stops;
    }
    // The same going left from the text's end, in the order of the text.
    std::vector<int> StopsGoingLeft(Qt::KeyboardModifiers modifiers)
    {
        memo.SetSelStart(memo.Length());
        std::vector<int> stops{int(memo.Length())};
        while (stops.front() > 0 && stops.size() <= size_t(memo.Length())) {
            Key(Qt::Key_Left, modifiers);
            stops.insert(stops.begin(), int(memo.CaretPosition()));
        }
        return stops;
    }
    static std::vector<int> Edges(const std::vector<Unit>& chain)
    {
        std::vector<int> edges{0};
        for (const Unit& u : chain)
            edges.push_back(u.end);
        return edges;
    }
};
} // namespace

// Each kind of unit cuts the text into pieces without gaps, and the units at, before and after
// every offset from -2 to the length + 1 are those pieces: -1 is the length, -2 the caret, and
// beyond the text there is nothing. Qt's own answers at the length, at -1, at a leading space and
// on a text of one space or one paragraph separator never returned.
TEST_F(MemoAccessibleTest, EveryUnitAtEveryOffsetIsAPieceOfTheText)
{
    std::vector<std::u16string_view> texts(std::begin(Texts), std::end(Texts));
    texts.push_back(RightToLeft);
    for (std::u16string_view text : texts) {
        memo.SetText(ToQString(text));
        const int length = int(memo.Length());
        SCOPED_TRACE(memo.Text().toStdString());
        for (Boundary b : Boundaries) {
            SCOPED_TRACE(b);
            const std::vector<Unit> chain = length > 0 ? Chain(b) : std::vector<Unit>{};
            for (size_t i = 0; i < chain.size(); ++i) {
                const Unit& u = chain[i];
                EXPECT_EQ(u.text, memo.TextRange(u.start, u.end));
                EXPECT_EQ(u.start, i == 0 ? 0 : chain[i - 1].end);
                EXPECT_LT(u.start, u.end);
                const bool none = b == QAccessible::NoBoundary;
                const Unit before = i == 0 || none ? None : chain[i - 1];
                const Unit after = i + 1 == chain.size() || none ? None : chain[i + 1];
                for (int offset = u.start; offset < u.end; ++offset) {
                    EXPECT_EQ(UnitAt(offset, b), u) << offset;
                    EXPECT_EQ(UnitBefore(offset, b), before) << offset;
                    EXPECT_EQ(UnitAfter(offset, b), after) << offset;
                }
            }
            if (length > 0) {
                EXPECT_EQ(chain.back().end, length);
            }

            // At the end: the last unit, or an empty one where an empty last line begins, and
            // before it the unit that ends there; no character; nothing after. -1 is the end.
            const bool emptyLastLine =
                length == 0 || IsLineBreak(memo.TextRange(length - 1, length).front().unicode());
            Unit last = length > 0 ? chain.back() : None, beforeLast = None;
            if (b == QAccessible::CharBoundary) {
                beforeLast = last;
                last = None;
            } else if (b == QAccessible::NoBoundary) {
                last = Unit{memo.Text(), 0, length};
            } else if (emptyLastLine) {
                beforeLast = last;
                last = Unit{{}, length, length};
            } else if (chain.size() > 1) {
                beforeLast = *(chain.end() - 2);
            }
            for (int end : {length, -1}) {
                EXPECT_EQ(UnitAt(end, b), last);
                EXPECT_EQ(UnitBefore(end, b), beforeLast);
                EXPECT_EQ(UnitAfter(end, b), None);
            }
            // Outside the text, nothing.
            for (int outside : {-3, length + 1}) {
                EXPECT_EQ(UnitAt(outside, b), None);
                EXPECT_EQ(UnitBefore(outside, b), None);
                EXPECT_EQ(UnitAfter(outside, b), None);
            }
            // -2 is the caret.
            memo.SetSelStart(length / 2);
            const int caret = int(memo.CaretPosition());
            EXPECT_EQ(UnitAt(-2, b), UnitAt(caret, b));
            EXPECT_EQ(UnitBefore(-2, b), UnitBefore(caret, b));
            EXPECT_EQ(UnitAfter(-2, b), UnitAfter(caret, b));
        }
    }
}

// A character is what the arrow keys step over and a word unit what the word moves step over
// (a whole signed number with the spaces after it): a screen reader hears what the caret passed.
TEST_F(MemoAccessibleTest, CharactersAndWordsAreWhatTheCaretStepsOver)
{
    memo.setFocus();
    for (std::u16string_view text : Texts) {
        memo.SetText(ToQString(text));
        SCOPED_TRACE(memo.Text().toStdString());
        if (memo.Length() == 0)
            continue;
        const std::vector<int> characters = Edges(Chain(QAccessible::CharBoundary));
        EXPECT_EQ(characters, StopsGoingRight(Qt::NoModifier));
        EXPECT_EQ(characters, StopsGoingLeft(Qt::NoModifier));
        const std::vector<int> words = Edges(Chain(QAccessible::WordBoundary));
        EXPECT_EQ(words, StopsGoingRight(Qt::ControlModifier));
        EXPECT_EQ(words, StopsGoingLeft(Qt::ControlModifier));
    }
    memo.SetText(QStringLiteral(" 1 -25 345 456"));
    EXPECT_EQ(UnitAt(3, QAccessible::WordBoundary), (Unit{"-25 ", 3, 7}));
    EXPECT_EQ(UnitAt(0, QAccessible::WordBoundary), (Unit{" ", 0, 1}));
}

// Sentences by the Unicode rules inside their paragraphs; paragraphs and (on a control wide
// enough) lines end after their line break, CR LF whole.
TEST_F(MemoAccessibleTest, SentencesAndParagraphs)
{
    const auto texts = [&](Boundary b) {
        QStringList pieces;
        for (const Unit& u : Chain(b))
            pieces << u.text;
        return pieces;
    };
    memo.SetText(QStringLiteral("Hi. There!\nNext\r\nlast one.  "));
    EXPECT_EQ(texts(QAccessible::SentenceBoundary),
              QStringList({"Hi. ", "There!\n", "Next\r\n", "last one.  "}));
    const QStringList paragraphs{"Hi. There!\n", "Next\r\n", "last one.  "};
    EXPECT_EQ(texts(QAccessible::ParagraphBoundary), paragraphs);
    EXPECT_EQ(texts(QAccessible::LineBoundary), paragraphs);
    memo.SetText(QStringLiteral("ab \n\n cd\n"));
    EXPECT_EQ(texts(QAccessible::ParagraphBoundary), QStringList({"ab \n", "\n", " cd\n"}));
    EXPECT_EQ(texts(QAccessible::SentenceBoundary), QStringList({"ab \n", "\n", " cd\n"}));
}

// A client's offset inside a cluster stands for the nearest place the caret can stop, as a click
// there would (the one before on a tie): typing or inserting there keeps a surrogate pair whole.
TEST_F(MemoAccessibleTest, OffsetsInsideAClusterGoToTheNearestCaretStop)
{
    memo.setFocus();
    // a, a surrogate pair at 1-2, b, a space, e with two marks at 5-7, x.
    const QString text = ToQString(u"a\U0001F600b e\u0301\u0302x");
    const struct
    {
        int offset, stop;
    } cases[] = {{2, 1}, {6, 5}, {7, 8}, {3, 3}, {-5, 0}, {99, 9}};
    for (const auto& c : cases) {
        memo.SetText(text);
        Text()->setCursorPosition(c.offset);
        EXPECT_EQ(Text()->cursorPosition(), c.stop) << c.offset;
        Type(QStringLiteral("z"));
        EXPECT_TRUE(memo.Text().isValidUtf16()) << c.offset;
        EXPECT_EQ(memo.Text(), QString(text).insert(c.stop, 'z')) << c.offset;
    }

    memo.SetText(text);
    Text()->setSelection(0, 7, 2);
    EXPECT_EQ(memo.SelStart(), 1);
    EXPECT_EQ(memo.SelLength(), 7);
    EXPECT_EQ(memo.CaretPosition(), 1);
    QAccessibleEditableTextInterface* editable =
        QAccessible::queryAccessibleInterface(&memo)->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    editable->insertText(2, QStringLiteral("z"));
    EXPECT_EQ(memo.Text(), ToQString(u"az\U0001F600b e\u0301\u0302x"));
    editable->deleteText(3, 4);
    EXPECT_EQ(memo.Text(), ToQString(u"azb e\u0301\u0302x"));
}

// One run of attributes holds the whole text, at every offset in it; outside it there is none.
TEST_F(MemoAccessibleTest, TheWholeTextIsOneRunOfAttributes)
{
    for (std::u16string_view text : Texts) {
        memo.SetText(ToQString(text));
        const int length = int(memo.Length());
        for (int offset = -3; offset <= length + 1; ++offset) {
            int start = -9, end = -9;
            EXPECT_TRUE(Text()->attributes(offset, &start, &end).isEmpty());
            const bool inside = offset >= -2 && offset <= length;
            EXPECT_EQ(std::pair(start, end), inside ? std::pair(0, length) : std::pair(-1, -1))
                << memo.Text().toStdString() << ' ' << offset;
        }
    }
}

namespace {
// The notices the control sends, each in a few words, as a screen reader would take them.
struct NoticeLog
{
    NoticeLog()
    {
        notices.clear();
        ReceiveAccessibilityNotices(&Record);
    }
    ~NoticeLog() { ReceiveAccessibilityNotices(nullptr); }
    static void Record(QAccessibleEvent* e)
    {
        switch (e->type()) {
        case QAccessible::TextCaretMoved:
            notices << QString("caret %1")
                           .arg(static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition());
            break;
        case QAccessible::TextSelectionChanged: {
            auto* selection = static_cast<QAccessibleTextSelectionEvent*>(e);
            notices << QString("selection %1-%2")
                           .arg(selection->selectionStart())
                           .arg(selection->selectionEnd());
            break;
        }
        case QAccessible::TextInserted: {
            auto* insert = static_cast<QAccessibleTextInsertEvent*>(e);
            notices << QString("insert %1 '%2'")
                           .arg(insert->changePosition())
                           .arg(insert->textInserted());
            break;
        }
        case QAccessible::TextRemoved: {
            auto* remove = static_cast<QAccessibleTextRemoveEvent*>(e);
            notices << QString("remove %1 '%2'")
                           .arg(remove->changePosition())
                           .arg(remove->textRemoved());
            break;
        }
        case QAccessible::TextUpdated: {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(e);
            notices << QString("update %1 '%2' '%3'")
                           .arg(update->changePosition())
                           .arg(update->textRemoved(), update->textInserted());
            break;
        }
        default:
            notices << QString("other %1").arg(e->type());
        }
    }
    // The notices since the last call.
    static QStringList Take() { return std::exchange(notices, {}); }
    static inline QStringList notices;
};
} // namespace

// Whatever moves the caret or changes the selection, a screen reader hears of it once, after the
// notice of the text that moved it: keys, clicks, the program's own selection, typing, deleting,
// undo, and a selection dropped where the caret stands.
TEST_F(MemoAccessibleTest, EveryMoveOfTheCaretAndEveryChangeOfTheSelectionIsToldOnce)
{
    memo.setFocus();
    const NoticeLog log;
    memo.SetText(QStringLiteral(" 1 -25 345 456"));
    EXPECT_EQ(log.Take(), QStringList({"update 0 '' ' 1 -25 345 456'"}));
    const auto expect = [&](const char* step, const QStringList& notices) {
        EXPECT_EQ(log.Take(), notices) << step;
    };

    Key(Qt::Key_Right);
    expect("right", {"caret 1"});
    Key(Qt::Key_Right, Qt::ShiftModifier);
    expect("shift+right", {"caret 2", "selection 1-2"});
    Key(Qt::Key_Right);
    expect("right drops the selection where the caret stands", {"selection 2-2"});
    Key(Qt::Key_Right, Qt::ControlModifier);
    expect("ctrl+right", {"caret 3"});
    Key(Qt::Key_End, Qt::ControlModifier);
    expect("ctrl+end", {"caret 14"});
    Key(Qt::Key_End, Qt::ControlModifier);
    expect("ctrl+end where the caret is", {});

    // The program selects as Solve does: its start, then its length.
    memo.SetSelStart(3);
    memo.SetSelLength(4);
    expect("the program's selection", {"caret 3", "caret 7", "selection 3-7"});
    Key(Qt::Key_Right);
    expect("right after the program's selection", {"selection 7-7"});

    Type(QStringLiteral("x"));
    expect("typing", {"insert 7 'x'", "caret 8"});
    Key(Qt::Key_Backspace);
    expect("backspace", {"remove 7 'x'", "caret 7"});
    Key(Qt::Key_Delete);
    expect("delete", {"remove 7 '3'"});
    // An undo leaves the caret after what came back: after the 3, then after the x, which is
    // where it stood.
    Key(Qt::Key_Z, Qt::ControlModifier);
    expect("undo of delete", {"insert 7 '3'", "caret 8"});
    Key(Qt::Key_Z, Qt::ControlModifier);
    expect("undo of backspace", {"insert 7 'x'"});
    Key(Qt::Key_Z, Qt::ControlModifier);
    expect("undo of typing", {"remove 7 'x'", "caret 7"});

    Mouse(QEvent::MouseButtonPress, At(11));
    Mouse(QEvent::MouseButtonRelease, At(11));
    const int clicked = int(memo.CaretPosition());
    EXPECT_NE(clicked, 7);
    expect("click", {QString("caret %1").arg(clicked)});
    Mouse(QEvent::MouseButtonDblClick, At(11));
    Mouse(QEvent::MouseButtonRelease, At(11));
    expect("double-click", {"caret 14", "selection 11-14"});
    Key(Qt::Key_A, Qt::ControlModifier);
    expect("select all", {"selection 0-14"});
    Type(QStringLiteral("y"));
    expect("typing over the selection",
           {"remove 0 ' 1 -25 345 456'", "insert 0 'y'", "caret 1", "selection 1-1"});
    memo.Clear();
    expect("clear", {"update 0 'y' ''", "caret 0"});
}
