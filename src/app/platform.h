#pragma once

#include <QApplication>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

class Dialogs;
class QTranslator;

// The small layer over Qt that the window stands on.

// One step of the event loop: handles every pending event and returns, at once when nothing is
// pending. Long loops call it once per value, so a step that finds nothing to do must cost next
// to nothing: it runs the full event processing only when something may be pending, that is when
// an event is queued, a ticker is due, the step is a command's first, or PumpBound has passed
// since the last full processing (input from the window system cannot be seen without asking the
// system, which is what costs).
void PumpStep();

// The longest a step goes without the full processing: the extra delay input can see.
constexpr std::chrono::microseconds PumpBound{500};

// Makes the next step a full one: called as a command begins.
void PumpFullStepNext();

// What a step does. Bounded is the program's; the others are the floors benchmarks compare with.
enum class PumpMode {
    Bounded,   // full processing only when something may be pending
    EveryStep, // full processing at every step
    Nothing,   // returns at once: the cost of the work alone
};
void SetPumpMode(PumpMode mode);

// The clock the bound is measured on, in nanoseconds; nullptr restores the steady clock. Tests
// set their own to see what happens as the bound passes.
using PumpClock = std::int64_t (*)();
void SetPumpClock(PumpClock clock);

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

// The ticker: while running, emits Tick through the event loop, never more than one pending.
// Starting a running ticker and stopping a stopped one change nothing.
class Ticker : public QObject
{
    Q_OBJECT

  public:
    // The shortest period served: a requested 1 ms is served every 10 ms, so that 10 counted
    // per tick reads roughly as real milliseconds.
    static constexpr int ShortestPeriodMs = 10;

    explicit Ticker(int periodMs, QObject* parent = nullptr);
    ~Ticker() override;
    void Start();
    void Stop();
    bool Enabled() const { return timer_.isActive(); }

  signals:
    void Tick();

  private:
    QTimer timer_;
};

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
