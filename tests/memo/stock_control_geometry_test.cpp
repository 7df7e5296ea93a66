// The stock QPlainTextEdit as the oracle of geometry: the same text in the same font and width,
// laid out by both, must put every character in the same place, answer every click with the same
// offset and break its lines at the same offsets.
#include "memo_fixture.h"

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLayout>

#include <cmath>

namespace {

// The stock control, with the geometry of its blocks in reach.
class StockEdit : public QPlainTextEdit
{
  public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
};

class StockGeometryTest : public MemoEditTest
{
  protected:
    StockGeometryTest()
    {
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(15);
        memo.setFont(font);
        // The stock control in the same font, which the control uses without kerning, its text as
        // far from its edges.
        QFont unkerned = font;
        unkerned.setKerning(false);
        stock.setFont(unkerned);
        stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        stock.document()->setDocumentMargin(3);
        stock.setParent(&window);
        stock.setGeometry(8, 360, 601, 297);
        stock.show();
        window.resize(624, 700);
        memo.setFocus();
        QCoreApplication::processEvents();
    }

    void SetBoth(const QString& text)
    {
        memo.SetText(text);
        stock.setPlainText(text);
        QCoreApplication::processEvents();
    }

    // The box of the character at pos in the stock control's viewport (after extra units of
    // preedit that stand before it), from the caret before it to the caret after it on its line.
    std::pair<double, double> StockBox(qsizetype pos, int extra = 0)
    {
        const QTextBlock block = stock.document()->findBlock(int(pos));
        const QTextLayout* layout = block.layout();
        const int relative = int(pos - block.position()) + extra;
        QTextLine line = layout->lineAt(layout->lineCount() - 1);
        for (int i = 0; i < layout->lineCount(); ++i)
            if (relative < layout->lineAt(i).textStart() + layout->lineAt(i).textLength()) {
                line = layout->lineAt(i);
                break;
            }
        const double origin =
            stock.blockBoundingGeometry(block).translated(stock.contentOffset()).left() +
            layout->position().x();
        const double a = origin + line.cursorToX(relative);
        // The next grapheme cluster's start, as Unicode's text segmentation finds it.
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, block.text());
        clusters.setPosition(relative - extra);
        const double b = origin + line.cursorToX(int(clusters.toNextBoundary()) + extra);
        return {std::min(a, b), std::max(a, b)};
    }

    // The stock control's caret stop before pos, in its paragraph.
    qsizetype StockCaretStopBefore(qsizetype pos)
    {
        const QTextBlock block = stock.document()->findBlock(int(pos));
        return block.position() +
               block.layout()->previousCursorPosition(int(pos - block.position()));
    }

    // The starts of the stock control's shown lines.
    std::vector<qsizetype> StockLineStarts()
    {
        std::vector<qsizetype> starts;
        for (QTextBlock b = stock.document()->begin(); b.isValid(); b = b.next())
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                starts.push_back(b.position() + b.layout()->lineAt(i).textStart());
        return starts;
    }
    std::vector<qsizetype> LineStarts()
    {
        std::vector<qsizetype> starts{0};
        for (qsizetype limit; (limit = memo.LineRangeAt(starts.back()).second) < memo.Length() ||
                              (limit == memo.Length() && limit > starts.back() &&
                               memo.LineRangeAt(limit).first == limit);)
            starts.push_back(limit);
        return starts;
    }

    StockEdit stock;
};

// Cases of text the stock control lays out by its text engine.
struct Case
{
    const char* what;
    QString text;
};

// Values as the print writes them: one space before each.
QString Printed(int count)
{
    const char* const reals[] = {"1.5", "-0.333333333333333", "1E-5", "12345.678", "-1.7E38"};
    QString s;
    for (int i = 0; i < count; ++i)
        s += i % 7 == 3 ? QStringLiteral(" %1").arg(QLatin1String(reals[i % 5]))
                        : QStringLiteral(" %1").arg(i * 37 % 2000 - 1000);
    return s;
}

const Case Cases[] = {
    // Lines whose advances add, measured and drawn without the text engine.
    {"plain Latin over several lines",
     QStringLiteral(u"The quick brown fox jumps over the lazy dog; WAVE, Toyota & yo! ")
         .repeated(8)},
    {"printed numbers over several lines", Printed(300)},
    {"Arabic, joined, with the lam-alef ligature", QStringLiteral(u"مرحبا بالعالم لا إله سلام")},
    {"Hebrew words around Latin and digits", QStringLiteral(u"שלום עולם abc 123 ספר טוב")},
    {"Latin words around Hebrew", QStringLiteral(u"abc שלום עולם def")},
    {"combining marks", QStringLiteral(u"Cafe\u0301 a\u0308\u0304 x ก\u0E48\u0E32 y")},
    {"an emoji ZWJ sequence", QStringLiteral(u"x \U0001F468\u200D\U0001F469\u200D\U0001F467 y")},
    {"flags", QStringLiteral(u"\U0001F1EB\U0001F1EE \U0001F1E9\U0001F1EA z")},
    {"a keycap", QStringLiteral(u"1\uFE0F\u20E3 2")},
    {"Devanagari", QStringLiteral(u"नमस्ते दुनिया क्षत्रिय")},
    {"CJK between spaces", QStringLiteral(u"你好 世界 日本語")},
    {"tabs", QStringLiteral(u"a\tbc\tdefghijklm\t1\t\t2")},
    {"tabs in Hebrew", QStringLiteral(u"שלום\tעולם\t1")},
    {"tabs on the lines a wrap goes on to", QStringLiteral(u"ab\tcd\tשלום ").repeated(30)},
    {"Latin words that kern, among Hebrew, over several lines",
     QStringLiteral(u"AVATAR Toyota שלום WAVE yo עולם ").repeated(12)},
    {"digits before the first strong letter", QStringLiteral(u"123 456 שלום abc עולם")},
    {"Thai with marks", QStringLiteral(u"ภาษาไทย น้ำ ประเทศ สวัสดีครับ")},
    {"a right-to-left paragraph over several lines, then a left-to-right one",
     QString(QStringLiteral(u"שלום עולם, זהו מבחן של abc 42 ")).repeated(12) +
         QStringLiteral(u"\nabc שלום def ").repeated(3)},
    {"Arabic over several lines",
     QString(QStringLiteral(u"السلام عليكم ورحمة الله ")).repeated(15)},
    {"a long Hebrew paragraph",
     QString(QStringLiteral(u"בראשית ברא אלהים את השמים ואת הארץ. והארץ היתה תהו ובהו, וחשך על פני "
                            u"תהום; ורוח אלהים מרחפת על פני המים. "))
         .repeated(6)},
    {"an Arabic word longer than its line",
     QString(QStringLiteral(u"مرحباسلامعليكم")).repeated(12) + QStringLiteral(u" كلمة")},
    {"a Hebrew word longer than its line",
     QString(QStringLiteral(u"שלוםעולם")).repeated(16) + QStringLiteral(u" ספר")},
    {"a long Myanmar paragraph, which may break inside its words",
     QStringLiteral(u"မြန်မာ ကျွန်ုပ် နိုင်ငံ ပြည်ထောင်စု သမ္မတ ").repeated(10)},
    {"a line separator", QStringLiteral(u"abc\u2028def ghi\u2028\u2028x")},
    {"a paragraph separator", QStringLiteral(u"abc\u2029def ghi")},
    {"a line separator in a right-to-left paragraph",
     QStringLiteral(u"שלום\u2028abc עולם\u2028123")},
};

TEST_F(StockGeometryTest, CharactersStandWhereTheStockControlPutsThem)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        ASSERT_EQ(LineStarts(), StockLineStarts());
        const std::vector<qsizetype> starts = LineStarts();
        for (qsizetype pos = 0; pos < memo.Length(); ++pos) {
            // Low surrogates and line breaks have no box; the spaces that end a wrapped line hang
            // beyond its edge, where both controls hide them differently.
            const bool hangs =
                std::binary_search(starts.begin(), starts.end(), pos + 1) && c.text[pos] == u' ';
            const QChar::Category category = c.text[pos].category();
            const bool ends = c.text[pos] == u'\n' || category == QChar::Separator_Line ||
                              category == QChar::Separator_Paragraph;
            if (c.text[pos].isLowSurrogate() || ends || hangs)
                continue;
            const QRect ours = memo.CharacterRect(pos);
            const auto [left, right] = StockBox(pos);
            EXPECT_NEAR(ours.left(), left, 1) << pos;
            // The caret before the first character of a wrapped line that runs against its
            // paragraph's direction has two places; which one the text engine picks depends on
            // more of the paragraph than a shown line is laid out with.
            const auto rightToLeft = [&](qsizetype i) {
                return c.text[i].direction() == QChar::DirR ||
                       c.text[i].direction() == QChar::DirAL;
            };
            const bool turns = pos > 0 && std::binary_search(starts.begin(), starts.end(), pos) &&
                               rightToLeft(pos) != QStringView(c.text).isRightToLeft();
            if (!turns) {
                EXPECT_NEAR(ours.right() + 1, std::max(right, left + 1), 1.5) << pos;
            }
        }
    }
}

TEST_F(StockGeometryTest, AClickLandsWhereTheStockControlPutsIt)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        const std::vector<qsizetype> starts = LineStarts();
        for (const qsizetype start : starts) {
            const int y = memo.CharacterRect(start).center().y();
            QTextCursor cursor(stock.document());
            cursor.setPosition(int(start));
            const int stockY = stock.cursorRect(cursor).center().y();
            int differ = 0;
            for (int x = 0; x < memo.viewport()->width(); x += 2) {
                const qsizetype ours = memo.PositionAt(QPoint(x, y));
                const qsizetype theirs = stock.cursorForPosition(QPoint(x, stockY)).position();
                // Past the end of a wrapped line (past the start of the next one, right to
                // left), the stock control answers the place before the space or tab the line ends
                // with, or before the last letter of a word it cuts (its last cluster, as its
                // text engine finds it); ours the wrap after it, where the caret shows at the
                // line's end.
                const bool atWrap = std::binary_search(starts.begin(), starts.end(), ours);
                if (atWrap && (theirs == ours - 1 || theirs == StockCaretStopBefore(ours)))
                    continue;
                // Left of a right-to-left line that ends with a line separator, the stock control
                // answers the place after the separator, on the next line; ours the line's end.
                if (theirs == ours + 1 && c.text[ours] == QChar::LineSeparator &&
                    x < memo.CharacterRect(ours).left())
                    continue;
                if (ours != theirs && ++differ <= 3)
                    ADD_FAILURE() << "click at " << x << "," << y << ": " << ours << " against "
                                  << theirs;
            }
        }
    }
}

TEST_F(StockGeometryTest, ADragOverLineSeparatorsSelectsAsInTheStockControl)
{
    // From inside each character to inside each other one, on the lines a separator ends.
    SetBoth(QStringLiteral(u"abc\u2028def ghi\u2028\u2028xyz"));
    const auto drag = [](QWidget* view, QPoint from, QPoint to) {
        const auto send = [view](QEvent::Type type, QPoint p) {
            QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QCoreApplication::sendEvent(view, &e);
        };
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
        HandleEventsFor(5);
    };
    const auto stockPoint = [this](qsizetype pos) {
        QTextCursor cursor(stock.document());
        cursor.setPosition(int(pos));
        return stock.cursorRect(cursor).center() + QPoint(2, 0);
    };
    for (const auto& [from, to] : {std::pair{1, 6}, std::pair{9, 1}, std::pair{5, 14}}) {
        // No selection to press on, which would start to drag the selected text away.
        memo.SetSelStart(0);
        stock.setTextCursor(QTextCursor(stock.document()));
        drag(memo.viewport(), memo.CharacterRect(from).center(), memo.CharacterRect(to).center());
        drag(stock.viewport(), stockPoint(from), stockPoint(to));
        const QTextCursor theirs = stock.textCursor();
        EXPECT_EQ(memo.SelStart(), std::min(theirs.anchor(), theirs.position())) << from;
        EXPECT_EQ(memo.CaretPosition(), theirs.position()) << from;
    }
}

// Cases whose lines are as tall as their scripts' fonts make them: stacks below the line, tall
// marks above it, colour emoji, and such lines between plain ones.
const Case RowCases[] = {
    {"Tibetan stacks over several lines",
     QStringLiteral(u"བཀྲ་ཤིས་བདེ་ལེགས། རྒྱལ་པོ་ བསྒྲུབས་ ཧཱུྃ་ ").repeated(12)},
    {"Myanmar medials and vowels below the line",
     QStringLiteral(u"မြန်မာ ကျွန်ုပ် နိုင်ငံ ပြည်ထောင်စု\n").repeated(12)},
    {"colour emoji among words", QStringLiteral(u"x 😀 y 👨‍👩‍👧 ❤️ "
                                                u"🇫🇮 ")
                                     .repeated(15)},
    {"tall lines between plain ones",
     QStringLiteral(u"abc def\nབཀྲ་ཤིས་བདེ་ལེགས།\n1234 5678\nမြန်မာ ကျွန်ုပ်\n\n"
                    u"\U0001F600 x\nनमस्ते दुनिया\n") +
         QStringLiteral(u"plain words wrap ").repeated(30) +
         QStringLiteral(u"\nརྒྱལ་པོ་ ").repeated(3) + QStringLiteral(u"\n 12 -345 6.7").repeated(4)},
    {"a long Myanmar paragraph over several lines",
     QStringLiteral(u"မြန်မာ ကျွန်ုပ် နိုင်ငံ ပြည်ထောင်စု သမ္မတ ").repeated(10)},
};

// The top and height of the stock control's row that shows pos.
std::pair<int, int> StockRow(StockEdit& stock, qsizetype pos)
{
    const QTextBlock block = stock.document()->findBlock(int(pos));
    const QTextLine line = block.layout()->lineForTextPosition(int(pos - block.position()));
    const double top = stock.blockBoundingGeometry(block).translated(stock.contentOffset()).top() +
                       block.layout()->position().y() + line.y();
    return {int(std::lround(top)), int(line.height())};
}

TEST_F(StockGeometryTest, RowsAreAsTallAsTheStockControlsAndStandWhereItsDo)
{
    for (const Case& c : RowCases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        ASSERT_EQ(LineStarts(), StockLineStarts());
        for (const qsizetype start : LineStarts()) {
            const QRect ours = memo.CharacterRect(start);
            const auto [top, height] = StockRow(stock, start);
            if (top >= memo.viewport()->height())
                break;
            EXPECT_EQ(ours.top(), top) << start;
            EXPECT_EQ(ours.height(), height) << start;
        }
    }
}

TEST_F(StockGeometryTest, TheCaretStandsAsTheStockControlsAtEveryStop)
{
    for (const Case& c : RowCases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        const std::vector<qsizetype> starts = LineStarts();
        for (qsizetype pos = 0; pos <= memo.Length(); ++pos) {
            const QTextBlock block = stock.document()->findBlock(int(pos));
            if (!block.layout()->isValidCursorPosition(int(pos - block.position())))
                continue;
            // Carets in rows that show whole, where the stock control does not scroll to them.
            const auto [top, height] = StockRow(stock, pos);
            if (top + height > stock.viewport()->height())
                break;
            memo.SetSelStart(pos);
            QTextCursor cursor(stock.document());
            cursor.setPosition(int(pos));
            stock.setTextCursor(cursor);
            // The stock control answers in its viewport's coordinates.
            const QRect ours = static_cast<QWidget&>(memo)
                                   .inputMethodQuery(Qt::ImCursorRectangle)
                                   .toRect()
                                   .translated(-memo.viewport()->pos());
            const QRect theirs = stock.inputMethodQuery(Qt::ImCursorRectangle).toRect();
            EXPECT_EQ(ours.top(), theirs.top()) << pos;
            EXPECT_EQ(ours.height(), theirs.height()) << pos;
            // Among the spaces that end a wrapped line, which hang beyond its edge, the controls
            // hide the caret differently.
            const auto next = std::upper_bound(starts.begin(), starts.end(), pos);
            const bool hangs = next != starts.end() && pos > 0 && c.text[pos - 1] == u' ' &&
                               std::all_of(c.text.begin() + pos, c.text.begin() + *next,
                                           [](QChar ch) { return ch == u' '; });
            if (!hangs) {
                EXPECT_NEAR(ours.left(), theirs.left(), 1) << pos;
            }
        }
    }
}

TEST_F(StockGeometryTest, AClickAtAnyHeightLandsOnTheStockControlsRow)
{
    for (const Case& c : RowCases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        const std::vector<qsizetype> starts = LineStarts();
        int differ = 0;
        // From the first row's top to the last one's bottom: above and below, the stock control
        // answers the text's start and end.
        const int bottom =
            std::min(memo.viewport()->height(), memo.CharacterRect(memo.Length()).bottom() + 1);
        for (int y = 3; y < bottom; y += 2)
            for (int x = 0; x < memo.viewport()->width(); x += 7) {
                const qsizetype ours = memo.PositionAt(QPoint(x, y));
                const qsizetype theirs = stock.cursorForPosition(QPoint(x, y)).position();
                // Past the end of a wrapped line the stock control answers the place before the
                // character it ends with (taken for a space) or before its last cluster, ours the
                // wrap after it.
                const bool atWrap = std::binary_search(starts.begin(), starts.end(), ours);
                if (atWrap && (theirs == ours - 1 || theirs == StockCaretStopBefore(ours)))
                    continue;
                if (ours != theirs && ++differ <= 3)
                    ADD_FAILURE() << "click at " << x << "," << y << ": " << ours << " against "
                                  << theirs;
            }
    }
}

TEST_F(StockGeometryTest, TheScrollRangeEndsOnTheLastRowWhateverTheRowsHeights)
{
    for (const Case& c : RowCases)
        for (const int height : {297, 200, 160, 120}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(height);
            memo.SetText(c.text);
            memo.resize(601, height);
            QCoreApplication::processEvents();
            // The bar counts lines: where it stands leaves its range as it is.
            QScrollBar* bar = memo.verticalScrollBar();
            const int maximum = bar->maximum();
            bar->setValue(maximum / 2);
            EXPECT_EQ(bar->maximum(), maximum);
            // At its end the last row shows whole, and the row before the first one shown
            // would not fit above it.
            bar->setValue(maximum);
            const int view = memo.viewport()->height();
            const QRect last = memo.CharacterRect(memo.Length());
            EXPECT_LT(last.bottom(), view);
            const qsizetype top = memo.LineRangeAt(memo.PositionAt(QPoint(10, 5))).first;
            if (top > 0) {
                EXPECT_GE(last.bottom() + 1 + memo.CharacterRect(top - 1).height(), view);
            }
        }
}

TEST_F(StockGeometryTest, TheCaretsRowShowsWholeAsTheCaretMovesOverTallRows)
{
    for (const Case& c : RowCases) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.text);
        memo.resize(601, 160);
        QCoreApplication::processEvents();
        const auto caretShown = [&] {
            const QRect caret = static_cast<QWidget&>(memo)
                                    .inputMethodQuery(Qt::ImCursorRectangle)
                                    .toRect()
                                    .translated(-memo.viewport()->pos());
            return caret.top() >= 0 && caret.bottom() < memo.viewport()->height();
        };
        for (qsizetype last = -1; memo.CaretPosition() != last;) {
            last = memo.CaretPosition();
            Key(Qt::Key_Down);
            EXPECT_TRUE(caretShown()) << memo.CaretPosition();
        }
        EXPECT_EQ(memo.LineRangeAt(memo.CaretPosition()), memo.LineRangeAt(memo.Length()));
        for (qsizetype last = -1; memo.CaretPosition() != last;) {
            last = memo.CaretPosition();
            Key(Qt::Key_Up);
            EXPECT_TRUE(caretShown()) << memo.CaretPosition();
        }
    }
}

// Page Down and Page Up, with and without Shift, over plain rows and rows of other heights: the
// same caret, the same selection and the same first row shown after each press.
TEST_F(StockGeometryTest, PageKeysMoveAsFarAsTheStockControls)
{
    const Case cases[] = {
        {"printed numbers over many pages", Printed(2000)},
        {"plain Latin over several pages",
         QStringLiteral(u"The quick brown fox jumps over the lazy dog; WAVE, Toyota & yo! ")
             .repeated(40)},
        RowCases[0],
        RowCases[1],
        RowCases[3],
    };
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    constexpr Qt::KeyboardModifiers None{}, Shift = Qt::ShiftModifier;
    const Press down{Qt::Key_PageDown, None}, up{Qt::Key_PageUp, None},
        shiftDown{Qt::Key_PageDown, Shift}, shiftUp{Qt::Key_PageUp, Shift};
    const std::vector<Press> sequences[] = {
        {down, down, down, up, up, up, up},
        {shiftDown, shiftDown, shiftUp, shiftUp, shiftUp},
        {down, down, shiftUp, shiftDown, shiftDown},
    };
    const auto key = [](QWidget* w, Press p) {
        QKeyEvent press(QEvent::KeyPress, p.key, p.modifiers);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, p.key, p.modifiers);
        QCoreApplication::sendEvent(w, &release);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        ASSERT_EQ(LineStarts(), StockLineStarts());
        const std::vector<qsizetype> starts = LineStarts();
        // From the text's start, from inside the first and the third line, and from the end.
        const qsizetype from[] = {0, starts.size() > 1 ? starts[1] / 2 : 1,
                                  starts.size() > 3 ? (starts[2] + starts[3]) / 2 : 2,
                                  memo.Length()};
        for (const qsizetype pos : from)
            for (size_t s = 0; s < std::size(sequences); ++s) {
                memo.SetSelStart(pos);
                memo.verticalScrollBar()->setValue(0);
                QTextCursor cursor(stock.document());
                cursor.setPosition(int(pos));
                stock.setTextCursor(cursor);
                stock.verticalScrollBar()->setValue(0);
                memo.SetSelStart(pos);
                QCoreApplication::processEvents();
                for (size_t i = 0; i < sequences[s].size(); ++i) {
                    key(&memo, sequences[s][i]);
                    key(&stock, sequences[s][i]);
                    QCoreApplication::processEvents();
                    const QTextCursor theirs = stock.textCursor();
                    const qsizetype anchor = memo.CaretPosition() == memo.SelStart()
                                                 ? memo.SelStart() + memo.SelLength()
                                                 : memo.SelStart();
                    EXPECT_EQ(memo.CaretPosition(), theirs.position())
                        << "from " << pos << ", sequence " << s << ", press " << i;
                    EXPECT_EQ(anchor, theirs.anchor())
                        << "from " << pos << ", sequence " << s << ", press " << i;
                    EXPECT_EQ(memo.verticalScrollBar()->value(), stock.verticalScrollBar()->value())
                        << "from " << pos << ", sequence " << s << ", press " << i;
                }
            }
    }
}

TEST_F(StockGeometryTest, TypingTheFirstStrongLetterTurnsTheParagraph)
{
    // Typed at the start, deleted, typed after digits: each time the paragraph's direction is
    // its first strong letter's, in both controls.
    SetBoth(QStringLiteral(u"12 abc שלום def"));
    const auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(memo.Text(), stock.toPlainText());
        for (qsizetype pos = 0; pos < memo.Length(); ++pos) {
            const auto [left, right] = StockBox(pos);
            EXPECT_NEAR(memo.CharacterRect(pos).left(), left, 1) << pos;
        }
    };
    const auto edit = [&](int at, int removed, const QString& text) {
        memo.SetSelStart(at);
        memo.SetSelLength(removed);
        ASSERT_TRUE(memo.InsertText(text));
        QTextCursor cursor(stock.document());
        cursor.setPosition(at);
        cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        QCoreApplication::processEvents();
    };
    compare("left to right");
    edit(0, 0, QStringLiteral(u"א"));
    compare("a Hebrew letter typed first");
    edit(0, 1, {});
    compare("and deleted");
    edit(3, 0, QStringLiteral(u"עברית "));
    compare("Hebrew typed before the first Latin letter");
}

TEST_F(StockGeometryTest, APreeditStandsInlineAndPushesTheTextAfterIt)
{
    const QString preedit = QStringLiteral(u"한글");
    for (const Case& c : {Cases[0], Cases[2], Cases[9]}) {
        SCOPED_TRACE(c.what);
        SetBoth(c.text);
        const int at = 4;
        memo.SetSelStart(at);
        QTextCursor cursor(stock.document());
        cursor.setPosition(at);
        stock.setTextCursor(cursor);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        const QList<QInputMethodEvent::Attribute> attributes = {
            {QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline},
            {QInputMethodEvent::Cursor, 1, 1, {}},
        };
        QInputMethodEvent ours(preedit, attributes), theirs(preedit, attributes);
        QCoreApplication::sendEvent(&memo, &ours);
        QCoreApplication::sendEvent(&stock, &theirs);
        QCoreApplication::processEvents();
        // The caret at the input method's cursor, inside the preedit, for the input method too.
        EXPECT_NEAR(
            static_cast<QWidget&>(memo).inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
            stock.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 1);
        // The text after it moved on by the preedit's width.
        for (qsizetype pos = at + 1; pos < c.text.size(); ++pos) {
            const auto [left, right] = StockBox(pos, int(preedit.size()));
            EXPECT_NEAR(memo.CharacterRect(pos).left(), left, 1) << pos;
        }
        EXPECT_EQ(memo.Text(), c.text);
        QInputMethodEvent commit;
        commit.setCommitString(preedit);
        QCoreApplication::sendEvent(&memo, &commit);
        EXPECT_EQ(memo.Text(), c.text.left(at) + preedit + c.text.mid(at));
    }
}

TEST_F(StockGeometryTest, WrappedRightToLeftParagraphsBreakAsInTheStockControl)
{
    // Lines that come near the edge: the wrap must leave room for what overhangs a line's last
    // letter and cut a word as shaped, as the text engine does, in fonts, sizes and widths where
    // that decides a break.
    const QString texts[] = {
        QString(QStringLiteral(u"בראשית ברא אלהים את השמים ואת הארץ. והארץ היתה תהו ובהו, "))
            .repeated(8),
        QStringLiteral(u"א") + Printed(300),
        QString(QStringLiteral(u"ספר abc דף 12 שורה ")).repeated(14),
        QString(QStringLiteral(u"مرحباسلامعليكم")).repeated(10) + QStringLiteral(u" كلمة"),
    };
    for (const char* family : {"Noto Sans", "Noto Serif"})
        for (const int size : {11, 13, 15}) {
            QFont font{QString::fromLatin1(family)};
            font.setPixelSize(size);
            memo.setFont(font);
            font.setKerning(false);
            stock.setFont(font);
            for (const int width : {601, 437, 300, 211}) {
                memo.resize(width, 297);
                stock.resize(width, 297);
                for (const QString& text : texts) {
                    SetBoth(text);
                    EXPECT_EQ(LineStarts(), StockLineStarts())
                        << family << " " << size << "px, " << width
                        << " wide: " << text.left(12).toStdString();
                }
            }
        }
}

} // namespace
