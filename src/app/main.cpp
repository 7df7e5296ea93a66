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
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& failure) {
            ShowFailure(QString::fromUtf8(failure.what()));
        } catch (...) {
            ShowFailure(QString());
        }
        return false;
    }

  private:
    void ShowFailure(const QString& message)
    {
        MessageBox(activeWindow(), ApplicationTitle(), ErrorBoxText(message),
                   MessageBox::Icon::Stop)
            .exec();
    }
};

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Desktops that match windows to their desktop entry find our icon and name through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarveko"));
    QTranslator qtTexts;
    InstallQtTranslations(qtTexts, QLocale::system());
    Generator.Seed(ClockSeed());
    ReadDecimalSymbol();

    QtDialogs dialogs;
    TFormMain FormMain(dialogs);
    FormMain.show();
    return application.exec();
}
