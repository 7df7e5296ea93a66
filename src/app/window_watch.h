#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

// Calls back once the native window of a top-level widget has been destroyed by another client of
// the X server (`xdotool windowclose`, a session tool): Qt is not told, shows nothing and goes on
// as if the window were there, so a program whose only window it was would run on without one.
// Sees every native event while it lives; on other window systems it never calls back.
class WindowDestroyedWatch : public QAbstractNativeEventFilter
{
  public:
    WindowDestroyedWatch(const QWidget& window, std::function<void()> destroyed);
    ~WindowDestroyedWatch() override;
    WindowDestroyedWatch(const WindowDestroyedWatch&) = delete;
    WindowDestroyedWatch& operator=(const WindowDestroyedWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    const QWidget& window_;
    std::function<void()> destroyed_;
};
