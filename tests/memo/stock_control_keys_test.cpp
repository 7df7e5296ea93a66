// Qt's stock plain-text edit as the oracle: the same text in both controls, in the same font and
// wrap width, must give the same caret stops, the same offsets after each key, the same line
// breaks, the same text after Delete and Backspace, the same selection after an undo and a redo,
// and the same double-click selections.
#include "memo/memo_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "qt_wait.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
// Texts are the same, but the stock control keeps CR LF as one paragraph separator: its offsets
// count one unit for each CR LF.
class Offsets
{
  public:
    // Lists every offset of the text except those between a CR and its LF; the index in the list
    // is the stock control's offset. For "ab\r\ncd" the list is 0, 1, 2, 4, 5, 6, so stock offset
    // 3 is our 4.
    explicit Offsets(const QString& text)
    {
        // The end of the text is an offset too, so even an empty text gives the entry 0.
        for (qsizetype i = 0; i <= text.size(); ++i)
            if (!(i > 0 && i < text.size() && text[i - 1] == u'\r' && text[i] == u'\n'))
                ours_.push_back(i);
    }
    // The list ascends, so a binary search will do. An offset inside a CR LF has no counterpart:
    // the test is marked failed but goes on with the next listed offset.
    int Stock(qsizetype ours) const
    {
        const auto it = std::lower_bound(ours_.begin(), ours_.end(), ours);
        EXPECT_TRUE(it != ours_.end() && *it == ours) << "between CR and LF: " << ours;
        return int(it - ours_.begin());
    }
    qsizetype Ours(int stock) const { return ours_.at(size_t(stock)); }

  private:
    std::vector<qsizetype> ours_;
};

// The caret is the end that moves and the anchor the end that stays, so (2, 5) and (5, 2) cover
// the same text but compare unequal.
struct Selection
{
    qsizetype anchor;
    qsizetype caret;
    bool operator==(const Selection&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Selection& s)
{
    return out << "(" << s.anchor << ", " << s.caret << ")";
}

struct Case
{
    const char* name;
    QString text;
    // The lines are as wide as this many of these, so that each break has room to spare on
    // either side and small differences of measuring cannot move it.
    QString unit;
    // The fraction puts the wrap edge inside a unit: at 5.5 CJK characters a line takes five, and
    // the sixth misses by half its width.
    double unitsPerLine;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

QString Repeat(const QString& s, int n)
{
    QString r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// Three emoji held together by zero-width joiners: eight UTF-16 units, but one grapheme cluster.
const QString Family = QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
// Two regional indicators, four UTF-16 units. In a run of flags without spaces, only pairing from
// the start of the run tells where one flag ends.
const QString Flag = QStringLiteral(u"\U0001F1EB\U0001F1EE");

const Case Cases[] = {
    {"accent", Repeat(QStringLiteral(u"Cafe\u0301 "), 8), QStringLiteral(u"Cafe\u0301 "), 2.5},
    {"two marks", Repeat(QStringLiteral(u"a\u0308\u0304b "), 8), QStringLiteral(u"a\u0308\u0304b "),
     2.5},
    {"Thai tone marks", Repeat(QStringLiteral(u"\u0E44\u0E21\u0E48 \u0E44\u0E14\u0E49 "), 5),
     QStringLiteral(u"\u0E44\u0E21\u0E48 \u0E44\u0E14\u0E49 "), 2.5},
    {"family", Repeat(Family, 12), Family, 3.5},
    {"flags", Repeat(Flag, 12), Flag, 3.5},
    {"keycap", Repeat(QStringLiteral(u"1\uFE0F\u20E3 "), 8), QStringLiteral(u"1\uFE0F\u20E3 "),
     2.5},
    {"CJK", Repeat(QStringLiteral(u"\u4E2D"), 24), QStringLiteral(u"\u4E2D"), 5.5},
    {"Thai words", Repeat(QStringLiteral(u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"), 6),
     QStringLiteral(u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"), 2.25},
    {"ZWSP", Repeat(QStringLiteral(u"abcdefgh\u200B"), 6), QStringLiteral(u"abcdefgh\u200B"), 2.5},
    {"long Devanagari word", Repeat(QStringLiteral(u"\u0915\u093F"), 30),
     QStringLiteral(u"\u0915\u093F"), 7.75},
    {"Tibetan stacks",
     Repeat(QStringLiteral(u"\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F56\u0F66\u0F0B "
                           u"\u0F62\u0F92\u0FB1\u0F63\u0F0B \u0F67\u0F71\u0F74\u0F83\u0F0B "),
            6),
     QStringLiteral(u"\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F56\u0F66\u0F0B "), 3.5},
    {"CR LF", QStringLiteral(u"ab\r\ncd\r\n\r\nef"), QStringLiteral(u"abcdefgh"), 3.5},
    {"line and paragraph separators", QStringLiteral(u"ab cd\u2028ef\u2028\u2028gh\u2029ij kl"),
     QStringLiteral(u"abcdefgh"), 3.5},
    {"Hebrew", Repeat(QStringLiteral(u"שלום עולם "), 4), QStringLiteral(u"שלום "), 2.5},
    {"Arabic", Repeat(QStringLiteral(u"مرحبا بالعالم "), 4), QStringLiteral(u"مرحبا بالعالم "),
     1.5},
    {"Hebrew with Latin and digits", Repeat(QStringLiteral(u"שלום abc 123 "), 4),
     QStringLiteral(u"שלום abc 123 "), 1.5},
    {"Latin with Hebrew and digits", Repeat(QStringLiteral(u"abc שלום 42 "), 4),
     QStringLiteral(u"abc שלום 42 "), 1.5},
    {"paragraphs of both directions",
     QStringLiteral(u"שלום עולם 12\nabc def\n"
                    u"עולם abc\n42 שלום\nxy"),
     QStringLiteral(u"שלום עולם 12"), 1.5},
    {"tabs", QStringLiteral(u"ab\tcd\tef\n\tgh ij\tk\nlmn\t\to\n\tp"), QStringLiteral(u"abcdefgh"),
     3.5},
};

class StockControlKeysTest : public testing::TestWithParam<Case>
{
  protected:
    StockControlKeysTest()
    {
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(16);
        for (QWidget* w : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&stock)}) {
            w->setParent(&window);
            w->setFont(font);
        }
        // The stock control in the same font as the control uses it, without kerning.
        font.setKerning(false);
        stock.setFont(font);
        stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        stock.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(1400, 700);
        window.show();
        Load();
    }

    const Case& C() const { return GetParam(); }

    // Both controls hold the case's text, wrapped at the case's line width.
    void Load()
    {
        memo.SetText(C().text);
        stock.setPlainText(C().text);
        // Widgets have whole-pixel sizes, so the wanted width is rounded; the exact comparison at
        // the end of Load relies on this.
        const double lineWidth =
            std::round(C().unitsPerLine * QFontMetricsF(stock.font()).horizontalAdvance(C().unit));
        // The first, roomy layout only serves to find how much of each control's width is not line
        // width; that extra is then added to the wanted width.
        memo.setGeometry(0, 0, 600, 400);
        stock.setGeometry(650, 0, 600, 400);
        QCoreApplication::processEvents();
        // The memo's line is taken as its viewport less 6. With a viewport of 584, 22 of the 600
        // pixels are extra, and a wanted line of 100 makes the control 122 wide.
        const int memoExtra = memo.width() - (memo.viewport()->width() - 6);
        // QTextLine::width() is the width the line was given to fill, not that of its text, so a
        // short first line serves as well.
        const double stockExtra =
            stock.width() - stock.document()->firstBlock().layout()->lineAt(0).width();
        memo.setGeometry(0, 0, int(lineWidth) + memoExtra, 400);
        stock.setGeometry(650, 0, int(std::round(lineWidth + stockExtra)), 400);
        QCoreApplication::processEvents();
        ASSERT_EQ(stock.document()->firstBlock().layout()->lineAt(0).width(), lineWidth);
        offsets = Offsets(C().text);
    }

    static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = {},
                    const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(w, &release);
    }
    // The same key to both controls.
    void KeyBoth(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        Key(&memo, key, modifiers, text);
        Key(&stock, key, modifiers, text);
    }

    // The key that takes the stock control's caret on in its text: Right, or Left in a
    // right-to-left paragraph.
    int ForwardKey() const
    {
        return stock.textCursor().block().textDirection() == Qt::RightToLeft ? Qt::Key_Left
                                                                             : Qt::Key_Right;
    }

    // A text as the stock control gives it: each CR LF, line or paragraph separator a LF.
    static std::u16string Plain(QString s)
    {
        return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QChar::LineSeparator, u'\n')
            .replace(QChar::ParagraphSeparator, u'\n')
            .toStdU16String();
    }

    // The selections, in our offsets.
    Selection Ours() const
    {
        const qsizetype caret = memo.CaretPosition();
        // The anchor is whichever end the caret is not at. With start 2 and length 3, a caret at 2
        // gives (5, 2) and one at 5 gives (2, 5); with no selection both are the caret.
        const qsizetype anchor =
            caret == memo.SelStart() ? memo.SelStart() + memo.SelLength() : memo.SelStart();
        return {anchor, caret};
    }
    Selection Stock() const
    {
        const QTextCursor c = stock.textCursor();
        return {offsets.Ours(c.anchor()), offsets.Ours(c.position())};
    }

    void PlaceCarets(qsizetype pos) { Select(pos, pos); }
    void Select(qsizetype anchor, qsizetype caret)
    {
        memo.SetSelStart(anchor);
        memo.SetSelLength(caret - anchor);
        QTextCursor c = stock.textCursor();
        c.setPosition(offsets.Stock(anchor));
        c.setPosition(offsets.Stock(caret), QTextCursor::KeepAnchor);
        stock.setTextCursor(c);
    }

    // The stock control's caret stops from the start to the end, by the keys that go forward.
    std::vector<qsizetype> StockStops()
    {
        PlaceCarets(0);
        std::vector<qsizetype> stops{0};
        for (Key(&stock, ForwardKey()); offsets.Ours(stock.textCursor().position()) != stops.back();
             Key(&stock, ForwardKey()))
            stops.push_back(offsets.Ours(stock.textCursor().position()));
        return stops;
    }

    // Whether both controls find the text of the stock control's first line (up to its last
    // cluster) equally wide; where they do not, the line breaks cannot agree, nor the keys that
    // go by lines.
    bool MeasuredAlike()
    {
        const std::vector<qsizetype> starts = StockLineStarts();
        QTextCursor c = stock.textCursor();
        c.setPosition(offsets.Stock(starts.size() > 1 ? starts[1] : memo.Length()));
        c.movePosition(QTextCursor::PreviousCharacter);
        const auto ourX = [this](qsizetype pos) {
            PlaceCarets(pos);
            return OurX();
        };
        const int stockWidth =
            stock.cursorRect(c).x() - stock.cursorRect(QTextCursor(stock.document())).x();
        const int ourWidth = ourX(offsets.Ours(c.position())) - ourX(0);
        return std::abs(stockWidth - ourWidth) <= 1;
    }

    std::vector<qsizetype> StockLineStarts() const
    {
        std::vector<qsizetype> starts;
        for (QTextBlock b = stock.document()->firstBlock(); b.isValid(); b = b.next())
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                starts.push_back(offsets.Ours(b.position() + b.layout()->lineAt(i).textStart()));
        return starts;
    }
    // Whether both controls put the caret at every stop at the same x, to a pixel (ours rounds
    // it down); where they do not, a vertical move may land on the other side of a cluster. Ours
    // counts from the control's edge, the stock one's from its layout's: both lie 4 pixels left
    // of the text (our frame and margin, its document margin).
    bool ColumnsAlike()
    {
        for (const qsizetype pos : StockStops()) {
            PlaceCarets(pos);
            const QTextLayout* layout = stock.textCursor().block().layout();
            const int inBlock = stock.textCursor().positionInBlock();
            const double theirs = layout->lineForTextPosition(inBlock).cursorToX(inBlock);
            if (theirs < OurX() || theirs >= OurX() + 1)
                return false;
        }
        return true;
    }

    // The carets' x in the control, and the row of the shown line they stand on.
    int OurX() const
    {
        return static_cast<const QWidget&>(memo)
            .inputMethodQuery(Qt::ImCursorRectangle)
            .toRect()
            .x();
    }
    int StockX() const { return stock.cursorRect().x(); }
    int OurRow() const
    {
        const QRect first = memo.CharacterRect(0);
        return (memo.CharacterRect(memo.CaretPosition()).y() - first.y()) / first.height();
    }
    int StockRow() const
    {
        const std::vector<qsizetype> starts = StockLineStarts();
        const qsizetype caret = offsets.Ours(stock.textCursor().position());
        return int(std::upper_bound(starts.begin(), starts.end(), caret) - starts.begin()) - 1;
    }

    std::vector<qsizetype> OurLineStarts() const
    {
        std::vector<qsizetype> starts{0};
        for (;;) {
            const qsizetype next = memo.LineRangeAt(starts.back()).second;
            if (next >= memo.Length() || next == starts.back())
                return starts;
            starts.push_back(next);
        }
    }

    // Must be declared before the controls: members are destroyed in reverse order, so the
    // controls leave their parent first. Otherwise the window would delete them as its children,
    // though they are members.
    QWidget window;
    MemoEdit memo;
    QPlainTextEdit stock;
    Offsets offsets{QString()};
};

TEST_P(StockControlKeysTest, CaretStopsAndLineBreaks)
{
    // Both carets go on by the key that takes the stock one forward.
    PlaceCarets(0);
    std::vector<qsizetype> ours{0}, theirs{0};
    for (qsizetype i = 0; i <= memo.Length(); ++i) {
        KeyBoth(ForwardKey());
        ours.push_back(memo.CaretPosition());
        theirs.push_back(offsets.Ours(stock.textCursor().position()));
        if (theirs.back() == theirs[theirs.size() - 2])
            break;
    }
    EXPECT_EQ(ours, theirs);
}

TEST_P(StockControlKeysTest, LineBreaks)
{
    EXPECT_TRUE(MeasuredAlike()) << "the control measures the first line otherwise";
    EXPECT_EQ(OurLineStarts(), StockLineStarts());
}

TEST_P(StockControlKeysTest, KeysFromEachCaretStop)
{
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    constexpr Qt::KeyboardModifiers None{}, Shift = Qt::ShiftModifier, Ctrl = Qt::ControlModifier;
    const Press left{Qt::Key_Left, None}, right{Qt::Key_Right, None}, up{Qt::Key_Up, None},
        down{Qt::Key_Down, None}, shiftLeft{Qt::Key_Left, Shift}, shiftRight{Qt::Key_Right, Shift};
    struct KeyCase
    {
        const char* name;
        std::vector<Press> presses;
        // What must agree to compare them: nothing, the line breaks (keys that go by lines), or
        // also the caret's x at every stop (keys that keep to a column).
        enum { Anything, Lines, Columns } needs;
    } keys[] = {
        {"Left", {left}, KeyCase::Anything},
        {"Right", {right}, KeyCase::Anything},
        {"Shift+Left", {shiftLeft}, KeyCase::Anything},
        {"Shift+Right", {shiftRight}, KeyCase::Anything},
        {"Ctrl+Left", {{Qt::Key_Left, Ctrl}}, KeyCase::Anything},
        {"Ctrl+Right", {{Qt::Key_Right, Ctrl}}, KeyCase::Anything},
        {"Ctrl+Shift+Left", {{Qt::Key_Left, Ctrl | Shift}}, KeyCase::Anything},
        {"Ctrl+Shift+Right", {{Qt::Key_Right, Ctrl | Shift}}, KeyCase::Anything},
        {"Shift+Left, Right", {shiftLeft, right}, KeyCase::Anything},
        {"Shift+Right, Left", {shiftRight, left}, KeyCase::Anything},
        {"Home", {{Qt::Key_Home, None}}, KeyCase::Lines},
        {"End", {{Qt::Key_End, None}}, KeyCase::Lines},
        {"Up", {up}, KeyCase::Columns},
        {"Down", {down}, KeyCase::Columns},
        {"Shift+Up", {{Qt::Key_Up, Shift}}, KeyCase::Columns},
        {"Shift+Down", {{Qt::Key_Down, Shift}}, KeyCase::Columns},
        {"Page Up", {{Qt::Key_PageUp, None}}, KeyCase::Columns},
        {"Page Down", {{Qt::Key_PageDown, None}}, KeyCase::Columns},
        {"Shift+Page Up", {{Qt::Key_PageUp, Shift}}, KeyCase::Columns},
        {"Shift+Page Down", {{Qt::Key_PageDown, Shift}}, KeyCase::Columns},
        // The column kept over lines of other widths, and back.
        {"Down, Down, Up", {down, down, up}, KeyCase::Columns},
        {"Up, Up, Down", {up, up, down}, KeyCase::Columns},
        {"Shift+Up, Shift+Down", {{Qt::Key_Up, Shift}, {Qt::Key_Down, Shift}}, KeyCase::Columns},
        {"Shift+Down, Shift+Up", {{Qt::Key_Down, Shift}, {Qt::Key_Up, Shift}}, KeyCase::Columns},
        {"Page Down, Page Up",
         {{Qt::Key_PageDown, None}, {Qt::Key_PageUp, None}},
         KeyCase::Columns},
        // A selection at the first or last line, which Up or Down cannot leave.
        {"Shift+Left, Up", {shiftLeft, up}, KeyCase::Columns},
        {"Shift+Right, Down", {shiftRight, down}, KeyCase::Columns},
    };
    const std::vector<qsizetype> stops = StockStops();
    const bool linesAlike = MeasuredAlike();
    const bool columnsAlike = linesAlike && ColumnsAlike();
    EXPECT_TRUE(columnsAlike) << "the carets stand at other x in the two controls";
    const int lastRow = int(StockLineStarts().size()) - 1;
    for (const KeyCase& k : keys)
        for (qsizetype pos : stops) {
            if ((k.needs == KeyCase::Lines && !linesAlike) ||
                (k.needs == KeyCase::Columns && !columnsAlike))
                continue;
            PlaceCarets(pos);
            // The row each key should take the caret to (the text fits in the view), the x the
            // vertical moves keep to, and whether one of them went in a right-to-left paragraph.
            int row = StockRow(), ourColumn = -1, stockColumn = -1;
            bool rightToLeft = false;
            for (const Press& p : k.presses) {
                const bool goesUp = p.key == Qt::Key_Up || p.key == Qt::Key_PageUp;
                const bool goesDown = p.key == Qt::Key_Down || p.key == Qt::Key_PageDown;
                if ((goesUp || goesDown) && ourColumn < 0) {
                    ourColumn = OurX();
                    stockColumn = StockX();
                }
                rightToLeft =
                    rightToLeft || ((goesUp || goesDown) &&
                                    stock.textCursor().block().textDirection() == Qt::RightToLeft);
                KeyBoth(p.key, p.modifiers);
                const int step = p.key == Qt::Key_Up     ? -1
                                 : p.key == Qt::Key_Down ? 1
                                 : goesUp                ? -lastRow
                                                         : lastRow;
                row = goesUp || goesDown ? std::clamp(row + step, 0, lastRow) : StockRow();
            }
            if (!rightToLeft || Ours() == Stock()) {
                EXPECT_EQ(Ours(), Stock()) << k.name << " from " << pos;
                continue;
            }
            // Past either end of a wrapped line of a right-to-left paragraph the stock control
            // lands on the line before or the line after (its text engine's fault): ours must
            // land on the row, at least as near the column.
            EXPECT_EQ(OurRow(), row) << k.name << " from " << pos;
            if (StockRow() == row) {
                EXPECT_LE(std::abs(OurX() - ourColumn), std::abs(StockX() - stockColumn) + 1)
                    << k.name << " from " << pos;
            }
        }
}

TEST_P(StockControlKeysTest, DeleteAndBackspace)
{
    const std::vector<qsizetype> stops = StockStops();
    for (const int key : {Qt::Key_Delete, Qt::Key_Backspace})
        for (qsizetype pos : stops) {
            Load();
            PlaceCarets(pos);
            Key(&memo, key);
            Key(&stock, key);
            EXPECT_EQ(Plain(memo.Text()), Plain(stock.toPlainText()))
                << (key == Qt::Key_Delete ? "Delete" : "Backspace") << " at " << pos;
        }
}

// An edit of a selection or at the caret, then its undo and its redo: the same text and the same
// selection after each.
TEST_P(StockControlKeysTest, UndoAndRedo)
{
    struct Edit
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } edits[] = {
        {"paste", Qt::Key_V, Qt::ControlModifier, {}},
        {"cut", Qt::Key_X, Qt::ControlModifier, {}},
        {"Delete", Qt::Key_Delete, {}, {}},
        {"Backspace", Qt::Key_Backspace, {}, {}},
        {"typing", Qt::Key_Q, {}, QStringLiteral("q")},
    };
    const std::vector<qsizetype> stops = StockStops();
    for (size_t i = 0; i < stops.size(); ++i) {
        // The caret alone, and a selection of two clusters either way.
        const qsizetype other = stops[std::min(i + 2, stops.size() - 1)];
        for (const Selection& s : {Selection{stops[i], stops[i]}, Selection{stops[i], other},
                                   Selection{other, stops[i]}})
            for (const Edit& e : edits) {
                QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
                Select(s.anchor, s.caret);
                KeyBoth(e.key, e.modifiers, e.text);
                // An edit that changed nothing left nothing to undo.
                if (Plain(stock.toPlainText()) == Plain(C().text))
                    continue;
                for (const char* step : {"undo", "redo", "undo again"}) {
                    KeyBoth(Qt::Key_Z, step[0] == 'r' ? Qt::ControlModifier | Qt::ShiftModifier
                                                      : Qt::ControlModifier);
                    ASSERT_EQ(Plain(memo.Text()), Plain(stock.toPlainText()))
                        << e.name << " of " << s << ", " << step;
                    offsets = Offsets(memo.Text());
                    // Undone, a paste at the text's start with nothing selected leaves the stock
                    // control's caret at the end of the first paragraph, a fault of its own; ours
                    // stays where the paste was.
                    const bool stockFault =
                        e.key == Qt::Key_V && s == Selection{0, 0} && step[0] == 'u';
                    EXPECT_EQ(Ours(), stockFault ? s : Stock())
                        << e.name << " of " << s << ", " << step;
                }
            }
    }
}

TEST_P(StockControlKeysTest, DoubleClickSelections)
{
    const std::vector<qsizetype> stops = StockStops();
    const auto doubleClick = [](QWidget* view, QPoint p) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QCoreApplication::sendEvent(view, &e);
        }
    };
    // No double-click is taken for the start of a triple-click.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(1);
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        // Inside the cluster that starts at the stop, unless it is a line break.
        const qsizetype pos = stops[i];
        if (C().text[pos] == u'\r' || C().text[pos] == u'\n' ||
            C().text[pos] == QChar::ParagraphSeparator)
            continue;
        QTextCursor c = stock.textCursor();
        c.setPosition(offsets.Stock(pos));
        // Each control's point is found by its own hit test, the first that gives pos: what is
        // compared is the selection at a position (the stock control's caret rectangle of a
        // keycap lies elsewhere).
        const auto pointAt = [pos](QWidget* view, int y, auto hit) {
            int x = 0;
            while (x < view->width() && hit(QPoint(x, y)) != pos)
                ++x;
            return QPoint(x, y);
        };
        // A position no click reaches (after a zero-width space, at the x of the one before it)
        // has no double-click to compare.
        const QPoint ourPoint = pointAt(memo.viewport(), memo.CharacterRect(pos).center().y(),
                                        [this](QPoint p) { return memo.PositionAt(p); });
        if (ourPoint.x() >= memo.viewport()->width())
            continue;
        doubleClick(memo.viewport(), ourPoint);
        doubleClick(stock.viewport(),
                    pointAt(stock.viewport(), stock.cursorRect(c).center().y(), [this](QPoint p) {
                        return offsets.Ours(stock.cursorForPosition(p).position());
                    }));
        // At the start of a wrapped line of a right-to-left paragraph the stock control selects
        // the last word of the line before (its text engine's fault); ours the word clicked on.
        const std::vector<qsizetype> starts = StockLineStarts();
        const Selection theirs = Stock();
        if (c.block().textDirection() == Qt::RightToLeft && pos > 0 &&
            std::binary_search(starts.begin(), starts.end(), pos) &&
            std::max(theirs.anchor, theirs.caret) <= pos) {
            EXPECT_EQ(memo.SelStart(), pos);
            EXPECT_GT(memo.SelLength(), 0);
        } else {
            EXPECT_EQ(Ours(), theirs) << "at " << pos;
        }
        HandleEventsFor(5);
    }
    hints->setMouseDoubleClickInterval(interval);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StockControlKeysTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& param) {
                             // GoogleTest wants names of letters, digits and underscores, so "CR
                             // LF" becomes "CR_LF". The results must stay unique: two cases may
                             // not differ in punctuation alone.
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });
} // namespace
