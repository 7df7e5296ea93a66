#pragma once

#include "memo/memo_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "qt_wait.h"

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

    // Presses and releases a key; tells whether the control took the press (else it went on to
    // the parent).
    bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&memo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&memo, &release);
        return press.isAccepted();
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Key(0, Qt::NoModifier, QString(c));
    }
    // A button event at p in the viewport; the button is held except on release.
    void Mouse(QEvent::Type type, QPointF p, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* view = memo.viewport();
        QMouseEvent e(type, p, view->mapToGlobal(p), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QCoreApplication::sendEvent(view, &e);
    }
    // A point inside the character at pos.
    QPointF At(qsizetype pos) const
    {
        return QPointF(memo.CharacterRect(pos).topLeft()) + QPointF(1, 2);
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
