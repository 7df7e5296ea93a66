#pragma once

#include "memo/memo_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <functional>

// The control as the window places it.
class MemoEditTest : public testing::Test
{
  protected:
    MemoEditTest()
    {
        memo.setParent(&window);
        memo.setGeometry(8, 48, 601, 297);
        window.resize(624, 420);
        window.show();
        QCoreApplication::processEvents();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&memo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&memo, &release);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Key(0, Qt::NoModifier, QString(c));
    }
    // A left-button event at p in the viewport; the button is held except on release.
    void Mouse(QEvent::Type type, QPointF p, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* view = memo.viewport();
        QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      modifiers);
        QCoreApplication::sendEvent(view, &e);
    }
    // Handles events until done() holds or a generous deadline passes; a loaded machine only
    // makes it take longer.
    static bool WaitUntil(const std::function<bool()>& done, int deadlineMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (!done() && clock.elapsed() < deadlineMs);
        return done();
    }
    // Handles events for ms; only to show that nothing happens meanwhile.
    static void HandleEventsFor(int ms)
    {
        WaitUntil([] { return false; }, ms);
    }
    // Enough values to fill many screens.
    static QString LongText()
    {
        QString s;
        for (int i = 0; i < 5000; ++i)
            s += QStringLiteral(" %1").arg(i % 2000 - 1000);
        return s;
    }

    QWidget window;
    MemoEdit memo;
};
