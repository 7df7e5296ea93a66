// What a screen reader learns of the output text through Qt's accessible text interface, in
// process: the units it reads by at every offset, held against the caret's own moves.
#include "memo_fixture.h"

#include "memo/utf16_qt.h"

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

std::ostream& operator<<(std::ostream& out, const Unit& u)
{
    return out << '"' << u.text.toStdString() << "\" [" << u.start << ", " << u.end << ')';
}

const Unit None{};

// Printed numbers with negatives, a text that starts with a space, one space, one paragraph
// separator, none, mixed scripts, surrogate pairs and a family emoji, sentences and line breaks.
const std::u16string_view Texts[] = {
    u" 1 -25 345 456",
    u" ",
    u"\u2029",
    u"",
    u" Мир -7 世界 नमस्ते ไทย 9",
    u"a\U0001F600b \U0001F468\u200D\U0001F469\u200D\U0001F467 c\U0001F600",
    u"Hi. There!\nNext\r\nlast one.  ",
    u"ab \n\n cd\n",
};

class MemoAccessibleTest : public MemoEditTest
{
  protected:
    QAccessibleTextInterface* Text()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
        return iface ? iface->textInterface() : nullptr;
    }
    Unit At(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textAtOffset(offset, b, &u.start, &u.end);
        return u;
    }
    Unit Before(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textBeforeOffset(offset, b, &u.start, &u.end);
        return u;
    }
    Unit After(int offset, Boundary b)
    {
        Unit u;
        u.text = Text()->textAfterOffset(offset, b, &u.start, &u.end);
        return u;
    }
    // The units of a kind in order, walked from the text's start by the units after.
    std::vector<Unit> Chain(Boundary b)
    {
        std::vector<Unit> chain{At(0, b)};
        while (chain.size() <= size_t(memo.Length()) && chain.back().end < memo.Length())
            chain.push_back(After(chain.back().start, b));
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
    for (std::u16string_view text : Texts) {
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
                    EXPECT_EQ(At(offset, b), u) << offset;
                    EXPECT_EQ(Before(offset, b), before) << offset;
                    EXPECT_EQ(After(offset, b), after) << offset;
                }
            }
            if (length > 0) {
                EXPECT_EQ(chain.back().end, length);
            }

            // At the end: the last unit, or an empty one where an empty last line begins, and
            // before it the unit that ends there; no character; nothing after. -1 is the end.
            const bool emptyLastLine = length == 0 || memo.TextRange(length - 1, length) == "\n";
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
                EXPECT_EQ(At(end, b), last);
                EXPECT_EQ(Before(end, b), beforeLast);
                EXPECT_EQ(After(end, b), None);
            }
            // Outside the text, nothing.
            for (int outside : {-3, length + 1}) {
                EXPECT_EQ(At(outside, b), None);
                EXPECT_EQ(Before(outside, b), None);
                EXPECT_EQ(After(outside, b), None);
            }
            // -2 is the caret.
            memo.SetSelStart(length / 2);
            const int caret = int(memo.CaretPosition());
            EXPECT_EQ(At(-2, b), At(caret, b));
            EXPECT_EQ(Before(-2, b), Before(caret, b));
            EXPECT_EQ(After(-2, b), After(caret, b));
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
    EXPECT_EQ(At(3, QAccessible::WordBoundary), (Unit{"-25 ", 3, 7}));
    EXPECT_EQ(At(0, QAccessible::WordBoundary), (Unit{" ", 0, 1}));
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
