#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Handles events until done() holds or a generous deadline passes; a loaded machine only makes it
// take longer.
inline bool WaitUntil(const std::function<bool()>& done, int deadlineMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!done() && clock.elapsed() < deadlineMs);
    return done();
}

// Handles events for ms; only to show that nothing happens meanwhile.
inline void HandleEventsFor(int ms)
{
    WaitUntil([] { return false; }, ms);
}
