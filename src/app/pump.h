#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

// The pump step through which long loops keep the window alive, and the ticker it delivers.

// One step of the event loop: handles every pending event and returns, at once when nothing is
// pending. Long loops call it once per value, so a step that finds nothing to do must cost next
// to nothing: it runs the full event processing only when a ticker is due, the step is a
// command's first, or PumpBound has passed since the last full processing. Whether input from
// the window system or a posted event waits cannot be seen without the processing itself, which
// is what costs; both wait at most the bound.
void PumpStep();

// The longest a step goes without the full processing: the extra delay input and posted events
// can see.
constexpr std::chrono::microseconds PumpBound{500};

// Makes the next step a full one: called as a command begins.
void PumpFullStepNext();

// What a step does. Bounded is the program's; the others are the floors benchmarks compare with.
enum class PumpMode {
    Bounded,   // full processing only when a ticker is due, a command begins or the bound passed
    EveryStep, // full processing at every step
    Nothing,   // returns at once: the cost of the work alone
};
void SetPumpMode(PumpMode mode);

// The clock the bound is measured on, in nanoseconds; nullptr restores the steady clock. Tests
// set their own to see what happens as the bound passes.
using PumpClock = std::int64_t (*)();
void SetPumpClock(PumpClock clock);
// That clock now: the progress window's delay is measured on it too.
std::int64_t PumpClockNs();

// The pace of a loop that reports its progress now and then rather than once per value (a load):
// its steps handle events at most once per Period, the display's pace, so that they cost the loop
// next to nothing however often it reports.
class PacedPump
{
  public:
    static constexpr std::chrono::milliseconds Period{20};

    // The full event processing when Period has passed since this pacer's last one, or at once
    // when it has had none.
    void Step();

  private:
    std::optional<std::int64_t> lastNs_;
};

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
