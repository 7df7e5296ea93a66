/*
 * Answers the command line without a window if it can, else runs the window's event loop.
 */
#include <QTranslator>
#include <iostream>

#include "app/application.h"
#include "app/command_line.h"
#include "app/dialogs.h"
#include "app/form_main.h"
#include "app/list_state.h"

int main(int argc, char** argv)
{
    CommandLine line = ReadCommandLine(argc, argv);
    if (const std::optional<int> exitCode = AnswerWithoutWindow(line, std::cout, std::cerr))
        return *exitCode;
    int qtArgc = static_cast<int>(line.qtArguments.size());
    // Added after counting, so argv ends in a null that argc leaves out.
    line.qtArguments.push_back(nullptr);

    QtDialogs dialogs;
    // QApplication keeps using the count and the array, so both must outlive it.
    TApplication application(qtArgc, line.qtArguments.data(), dialogs);
    QTranslator qtTexts;
    InstallQtTranslations(qtTexts, QLocale::system());
    Generator.Seed(ClockSeed());
    ReadDecimalSymbol();

    TFormMain FormMain(dialogs);
    FormMain.show();
    if (line.file)
        FormMain.OpenFileLater(*line.file);
    return application.exec();
}
