#include "app/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "core/failures.h"

namespace {

std::int64_t SteadyClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t BoundNs = std::chrono::nanoseconds(PumpBound).count();
// Reading the clock costs as much as a quick step's whole work, so quick steps read it only every
// few steps: the count doubles while the steps between two readings stay far inside the bound.
constexpr int MostStepsPerClockRead = 64;

struct Pump
{
    PumpMode mode = PumpMode::Bounded;
    PumpClock clock = SteadyClockNs;
    bool fullNext = true;
    std::int64_t nextFullNs = 0; // on clock: steps before it may skip the full processing
    std::int64_t lastReadNs = 0;
    int stepsPerClockRead = 1;
    int stepsToClockRead = 1;
    std::vector<const QTimer*> tickers; // the running tickers, whose ticks are never left waiting
};

Pump pump;

// Whether the next full processing is due, by the clock, read only every few steps.
bool BoundPassed()
{
    if (--pump.stepsToClockRead > 0)
        return false;
    const std::int64_t now = pump.clock();
    const std::int64_t sinceRead = now - pump.lastReadNs;
    if (sinceRead < BoundNs / 32)
        pump.stepsPerClockRead = std::min(2 * pump.stepsPerClockRead, MostStepsPerClockRead);
    else if (sinceRead > BoundNs / 8)
        pump.stepsPerClockRead = std::max(pump.stepsPerClockRead / 2, 1);
    pump.stepsToClockRead = pump.stepsPerClockRead;
    pump.lastReadNs = now;
    return now >= pump.nextFullNs;
}

// Notes when the next full processing is due at the latest: after the bound, or when a ticker is
// due (to the millisecond Qt tells), whichever comes first. A ticker started later makes the next
// step a full one, which notes it.
void ScheduleNextFullStep()
{
    const std::int64_t now = pump.clock();
    pump.nextFullNs = now + BoundNs;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        for (const QTimer* ticker : pump.tickers)
            if (const int remainingMs = dispatcher->remainingTime(ticker->timerId());
                remainingMs >= 0)
                pump.nextFullNs =
                    std::min(pump.nextFullNs, now + std::int64_t(remainingMs) * 1000000);
    pump.lastReadNs = now;
    pump.stepsPerClockRead = 1;
    pump.stepsToClockRead = 1;
}

void FullStep()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A command that began in there has had its first step in there too.
    pump.fullNext = false;
    ScheduleNextFullStep();
}

} // namespace

void PumpStep()
{
    if (pump.mode == PumpMode::Nothing)
        return;
    if (pump.mode == PumpMode::Bounded && !pump.fullNext && !BoundPassed())
        return;
    FullStep();
}

void PumpFullStepNext()
{
    pump.fullNext = true;
}

void SetPumpMode(PumpMode mode)
{
    pump.mode = mode;
    pump.fullNext = true;
}

void SetPumpClock(PumpClock clock)
{
    pump.clock = clock ? clock : SteadyClockNs;
    pump.fullNext = true;
}

std::int64_t PumpClockNs()
{
    return pump.clock();
}

void PacedPump::Step()
{
    const std::int64_t now = pump.clock();
    if (lastNs_ && now - *lastNs_ < std::chrono::nanoseconds(Period).count())
        return;
    lastNs_ = now;
    FullStep();
}

Ticker::Ticker(int periodMs, QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::max(periodMs, ShortestPeriodMs));
    connect(&timer_, &QTimer::timeout, this, &Ticker::Tick);
}

Ticker::~Ticker()
{
    Stop();
}

void Ticker::Start()
{
    // QTimer::start on a running timer would restart its period.
    if (timer_.isActive())
        return;
    timer_.start();
    if (!timer_.isActive())
        throw ENoTimer();
    pump.tickers.push_back(&timer_);
    // The next step learns when the first tick is due.
    pump.fullNext = true;
}

void Ticker::Stop()
{
    if (!timer_.isActive())
        return;
    timer_.stop();
    std::erase(pump.tickers, &timer_);
}
