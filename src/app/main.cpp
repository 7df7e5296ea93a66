#include <QApplication>
#include <QTranslator>

#include "app/dialogs.h"
#include "app/form_main.h"
#include "app/list_state.h"
#include "app/platform.h"

namespace {

// The last line of defence: a failure escaping any event handler is shown in the error box, and
// never crosses the event loop.
class TApplication : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        if (const std::optional<QString> failure =
                FailureOf([&] { handled = QApplication::notify(receiver, event); }))
            QtDialogs().ShowError(activeWindow(), ApplicationTitle(), ErrorBoxText(*failure));
        return handled;
    }
};

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Desktops that match windows to their desktop entry find our icon and name through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarveko.Tarveko"));
    QTranslator qtTexts;
    InstallQtTranslations(qtTexts, QLocale::system());
    Generator.Seed(ClockSeed());
    ReadDecimalSymbol();

    QtDialogs dialogs;
    TFormMain FormMain(dialogs);
    FormMain.show();
    return application.exec();
}
