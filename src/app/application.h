#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "core/failures.h"

class Dialogs;
class QTranslator;

// The application: its object with the last-resort guard, its title, the error box's text, and
// what it reads from the system at start-up.

// The title of the boxes: the executable's file name without its folder, cut at its first ".",
// every letter after the first character in lower case.
QString ApplicationTitleFromPath(const QString& executablePath);
QString ApplicationTitle();

// A failure's text as the error box shows it: a "." appended when the last character's code is
// above that of ".".
QString ErrorBoxText(const QString& message);

// Runs action and returns the message of the failure it raised, or nothing when it ran through.
// Nothing raised escapes: this is how the guards keep failures out of Qt's event loop.
template <class Action> std::optional<QString> FailureOf(Action&& action)
{
    try {
        action();
        return std::nullopt;
    } catch (const Failure& failure) {
        const std::string& message = failure.Message();
        return QString::fromUtf8(message.data(), qsizetype(message.size()));
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QString();
    }
}

// A seed from the low 32 bits of the monotonic high-resolution clock, or milliseconds since boot.
std::uint32_t ClockSeed();

// Loads Qt's own texts (dialog buttons, the file dialog) for locale into translator and installs
// it; false when Qt ships none for that language.
bool InstallQtTranslations(QTranslator& translator, const QLocale& locale);

// Reads the decimal symbol of the user's locale into DecimalSymbol.
void ReadDecimalSymbol();

// Points Qt's user settings where nothing can be read or written: the program keeps no settings,
// and Qt's file dialog would keep its folders and layout there. Called once at start-up, before
// any dialog.
void KeepNoUserSettings();

// The application object. Its notify is the last-resort guard: a failure escaping any event
// handler is shown in the error box and never crosses Qt's event loop. It names the desktop entry,
// through which desktops that match windows to their entry find the program's icon and name.
class TApplication : public QApplication
{
  public:
    TApplication(int& argc, char** argv, Dialogs& dialogs);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Dialogs& dialogs_;
};
