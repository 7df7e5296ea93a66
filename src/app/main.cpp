#include <QTranslator>

#include "app/dialogs.h"
#include "app/form_main.h"
#include "app/list_state.h"
#include "app/platform.h"

int main(int argc, char** argv)
{
    QtDialogs dialogs;
    TApplication application(argc, argv, dialogs);
    QTranslator qtTexts;
    InstallQtTranslations(qtTexts, QLocale::system());
    Generator.Seed(ClockSeed());
    ReadDecimalSymbol();

    TFormMain FormMain(dialogs);
    FormMain.show();
    return application.exec();
}
