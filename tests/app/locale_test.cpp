// The decimal symbol follows the user's regional settings: read again when the system announces a
// change, so that the next print shows the new symbol.
#include <QEvent>
#include <private/qlocale_p.h>
#include <utility>

#include "window_fixture.h"

namespace {

// The type of QSystemLocale::query's input, which Qt has changed from a value to an rvalue
// reference (Qt 6.8 has the latter): the override takes whichever this Qt declares.
template <typename> struct InputOf;
template <typename Result, typename Class, typename Type, typename Input>
struct InputOf<Result (Class::*)(Type, Input) const>
{
    using type = Input;
};
using QueryInput = InputOf<decltype(&QSystemLocale::query)>::type;

// The user's regional settings as the system reports them, with a decimal symbol of the test's
// choosing. While it exists, Qt takes the system locale from it.
class RegionalSettings : public QSystemLocale
{
  public:
    explicit RegionalSettings(QString decimalSymbol) : decimalSymbol_(std::move(decimalSymbol)) {}

    QVariant query(QueryType type, QueryInput in) const override
    {
        if (type == DecimalPoint)
            return decimalSymbol_;
        return QSystemLocale::query(type, std::move(in));
    }

  private:
    QString decimalSymbol_;
};

// What a platform sends when the user has changed the regional settings.
void AnnounceTheChange()
{
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

} // namespace

class LocaleTest : public FileWindowTest
{
  protected:
    QString OpenHalves()
    {
        dialogs.fileAnswer = WriteFile("halves.txt", "1.5 -0.25 3");
        form->ButtonOPen->click();
        return form->MemoOut->Text();
    }
};

TEST_F(LocaleTest, ANewDecimalSymbolShowsInTheNextPrint)
{
    const struct
    {
        const char* setting;
        const char* shown; // the print of 1.5 -0.25 3
    } cases[] = {
        {",", " 1,5 -0,25 3"},
        {"\u066B", " 1\u066B5 -0\u066B25 3"}, // beyond ASCII
        {"::", " 1.5 -0.25 3"},               // more than one character: "."
    };
    // The settings the test runs under: "." in C, "," in Russian or German.
    const QString own = QLocale::system().decimalPoint();
    const QString ownShown = QString(" 1.5 -0.25 3").replace('.', own.size() == 1 ? own : ".");
    for (const auto& c : cases) {
        {
            const RegionalSettings settings(QString::fromUtf8(c.setting));
            AnnounceTheChange();
            EXPECT_EQ(OpenHalves(), QString::fromUtf8(c.shown)) << c.setting;
        }
        // Back to the settings the test runs under.
        AnnounceTheChange();
        EXPECT_EQ(OpenHalves(), ownShown) << "after " << c.setting;
    }
}
