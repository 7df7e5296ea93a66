// Qt's stock plain-text edit as the oracle: the same text in both controls, in the same font and
// wrap width, must give the same caret stops, the same offsets after each key, the same line
// breaks, the same text after Delete and Backspace, and the same double-click selections.
#include "memo/memo_edit.h"

#include <QApplication>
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
    explicit Offsets(const QString& text)
    {
        for (qsizetype i = 0; i <= text.size(); ++i)
            if (!(i > 0 && i < text.size() && text[i - 1] == u'\r' && text[i] == u'\n'))
                ours_.push_back(i);
    }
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

const QString Family = QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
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
        const double lineWidth =
            std::round(C().unitsPerLine * QFontMetricsF(stock.font()).horizontalAdvance(C().unit));
        memo.setGeometry(0, 0, 600, 400);
        stock.setGeometry(650, 0, 600, 400);
        QCoreApplication::processEvents();
        const int memoExtra = memo.width() - (memo.viewport()->width() - 6);
        const double stockExtra =
            stock.width() - stock.document()->firstBlock().layout()->lineAt(0).width();
        memo.setGeometry(0, 0, int(lineWidth) + memoExtra, 400);
        stock.setGeometry(650, 0, int(std::round(lineWidth + stockExtra)), 400);
        QCoreApplication::processEvents();
        ASSERT_EQ(stock.document()->firstBlock().layout()->lineAt(0).width(), lineWidth);
        offsets = Offsets(C().text);
    }

    static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(w, &release);
    }

    // The selections, in our offsets.
    Selection Ours() const
    {
        const qsizetype caret = memo.CaretPosition();
        const qsizetype anchor =
            caret == memo.SelStart() ? memo.SelStart() + memo.SelLength() : memo.SelStart();
        return {anchor, caret};
    }
    Selection Stock() const
    {
        const QTextCursor c = stock.textCursor();
        return {offsets.Ours(c.anchor()), offsets.Ours(c.position())};
    }

    void PlaceCarets(qsizetype pos)
    {
        memo.SetSelStart(pos);
        QTextCursor c = stock.textCursor();
        c.setPosition(offsets.Stock(pos));
        stock.setTextCursor(c);
    }

    // The caret stops from the start to the end, by Right.
    template <typename Step> static std::vector<qsizetype> Walk(Step step, qsizetype size)
    {
        std::vector<qsizetype> stops{0};
        for (int i = 0; i <= size; ++i) {
            const qsizetype next = step();
            if (next == stops.back())
                break;
            stops.push_back(next);
        }
        return stops;
    }

    // Whether both controls find the text of the stock control's first line (up to its last
    // cluster) equally wide; where they do not, the line breaks cannot agree, nor Home and End.
    bool MeasuredAlike()
    {
        const std::vector<qsizetype> starts = StockLineStarts();
        const qsizetype limit = starts.size() > 1 ? starts[1] : memo.Length();
        PlaceCarets(limit);
        Key(&stock, Qt::Key_Left);
        const qsizetype end = offsets.Ours(stock.textCursor().position());
        QTextCursor c = stock.textCursor();
        c.setPosition(offsets.Stock(end));
        const int stockWidth =
            stock.cursorRect(c).x() - stock.cursorRect(QTextCursor(stock.document())).x();
        const int ourWidth = memo.CharacterRect(end).x() - memo.CharacterRect(0).x();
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

    QWidget window;
    MemoEdit memo;
    QPlainTextEdit stock;
    Offsets offsets{QString()};
};

TEST_P(StockControlKeysTest, CaretStopsAndLineBreaks)
{
    PlaceCarets(0);
    const qsizetype size = memo.Length();
    const std::vector<qsizetype> ours = Walk(
        [&] {
            Key(&memo, Qt::Key_Right);
            return memo.CaretPosition();
        },
        size);
    const std::vector<qsizetype> theirs = Walk(
        [&] {
            Key(&stock, Qt::Key_Right);
            return offsets.Ours(stock.textCursor().position());
        },
        size);
    EXPECT_EQ(ours, theirs);
}

TEST_P(StockControlKeysTest, LineBreaks)
{
    EXPECT_TRUE(MeasuredAlike()) << "the control measures the first line otherwise";
    EXPECT_EQ(OurLineStarts(), StockLineStarts());
}

TEST_P(StockControlKeysTest, KeysFromEachCaretStop)
{
    struct KeyCase
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Left", Qt::Key_Left, {}},
        {"Right", Qt::Key_Right, {}},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
        {"Home", Qt::Key_Home, {}},
        {"End", Qt::Key_End, {}},
    };
    PlaceCarets(0);
    std::vector<qsizetype> stops{0};
    for (Key(&stock, Qt::Key_Right); offsets.Ours(stock.textCursor().position()) != stops.back();
         Key(&stock, Qt::Key_Right))
        stops.push_back(offsets.Ours(stock.textCursor().position()));
    const bool lineKeys = MeasuredAlike();
    for (const KeyCase& k : keys)
        for (qsizetype pos : stops) {
            if (k.key == Qt::Key_Home || k.key == Qt::Key_End) {
                if (!lineKeys)
                    continue;
            }
            PlaceCarets(pos);
            Key(&memo, k.key, k.modifiers);
            Key(&stock, k.key, k.modifiers);
            EXPECT_EQ(Ours(), Stock()) << k.name << " from " << pos;
        }
}

TEST_P(StockControlKeysTest, DeleteAndBackspace)
{
    PlaceCarets(0);
    std::vector<qsizetype> stops{0};
    for (Key(&stock, Qt::Key_Right); offsets.Ours(stock.textCursor().position()) != stops.back();
         Key(&stock, Qt::Key_Right))
        stops.push_back(offsets.Ours(stock.textCursor().position()));
    // As the stock control gives its text: each line or paragraph separator a LF.
    const auto plain = [](QString s) {
        return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QChar::LineSeparator, u'\n')
            .replace(QChar::ParagraphSeparator, u'\n');
    };
    for (const int key : {Qt::Key_Delete, Qt::Key_Backspace})
        for (qsizetype pos : stops) {
            Load();
            PlaceCarets(pos);
            Key(&memo, key);
            Key(&stock, key);
            EXPECT_EQ(plain(memo.Text()).toStdU16String(), stock.toPlainText().toStdU16String())
                << (key == Qt::Key_Delete ? "Delete" : "Backspace") << " at " << pos;
        }
}

TEST_P(StockControlKeysTest, DoubleClickSelections)
{
    PlaceCarets(0);
    std::vector<qsizetype> stops{0};
    for (Key(&stock, Qt::Key_Right); offsets.Ours(stock.textCursor().position()) != stops.back();
         Key(&stock, Qt::Key_Right))
        stops.push_back(offsets.Ours(stock.textCursor().position()));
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
        EXPECT_EQ(Ours(), Stock()) << "at " << pos;
        HandleEventsFor(5);
    }
    hints->setMouseDoubleClickInterval(interval);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StockControlKeysTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });
} // namespace
