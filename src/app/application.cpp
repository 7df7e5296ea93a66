/*
 * Derives the program's title and error text, seeds from system clocks, and sets up Qt's
 * translations, decimal symbol and settings paths. Event delivery passes through notify, which
 * turns an escaping exception into an error box built from that title and text.
 */
#include "app/application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <ctime>

#include "app/dialogs.h"
#include "core/number_text.h"

QString ApplicationTitleFromPath(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    // Without a dot indexOf gives -1, and left(-1) keeps the whole name. "/opt/TARVEKO.bin" ends
    // as "Tarveko"; ".bin" gives an empty title.
    name = name.left(name.indexOf(u'.'));
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
}

QString ErrorBoxText(const QString& message)
{
    // Letters, digits and ":" lie above "." (46) and gain a dot; "!" (33) and ")" (41) do not.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

std::uint32_t ClockSeed()
{
    timespec now{};
    // The cast keeps the value modulo 2^32, so seeds repeat about every 4.29 seconds: 5 s and 7 ns
    // give 705032711.
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) == 0)
        return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000000000u +
                                          std::uint64_t(now.tv_nsec));
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000u +
                                      std::uint64_t(now.tv_nsec) / 1000000u);
}

bool InstallQtTranslations(QTranslator& translator, const QLocale& locale)
{
    if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void ReadDecimalSymbol()
{
    SetDecimalSymbol(QLocale::system().decimalPoint().toStdU32String());
}

void KeepNoUserSettings()
{
    // Below a device no folder can ever be made: nothing is read and nothing is written, even by
    // root. The file dialog still remembers its folders for the run.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

TApplication::TApplication(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs)
{
    KeepNoUserSettings();
    setDesktopFileName(QStringLiteral("org.tarveko.Tarveko"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false if the handler throws, so Qt sees the event as unhandled.
    bool handled = false;
    // An exception of unknown type yields an empty but present text, so the box still appears.
    if (const std::optional<QString> failure =
            FailureOf([&] { handled = QApplication::notify(receiver, event); }))
        dialogs_.ShowError(activeWindow(), ApplicationTitle(), ErrorBoxText(*failure));
    return handled;
}
