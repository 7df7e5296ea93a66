#include "app/window_watch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>
#include <utility>
#include <xcb/xcb.h>

WindowDestroyedWatch::WindowDestroyedWatch(const QWidget& window, std::function<void()> destroyed)
    : window_(window), destroyed_(std::move(destroyed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyedWatch::~WindowDestroyedWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool WindowDestroyedWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event one client sent another, which destroys nothing.
    if (event->response_type != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
    // A window the program destroys itself (when Qt makes it anew) has let go of its id by the
    // time the server's notice comes.
    if (window_.internalWinId() != 0 && destroy->window == window_.internalWinId())
        destroyed_();
    return false;
}
