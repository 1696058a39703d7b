/*
 * Listens for property changes on the X root window through Qt's native event filter and turns
 * those of the active-window property into a signal. The constructor subscribes and installs the
 * filter; if any X prerequisite is missing it stops early, and the object stays idle with
 * isWatching() false.
 */
#include "Platform/X11/ActiveWindowWatcher.h"

#include "Platform/X11/X11Connection.h"

#include <QCoreApplication>
#include <cstdlib>

ActiveWindowWatcher::ActiveWindowWatcher(QObject* parent) : QObject(parent) {
    xcb_connection_t* c = X11Connection::connection();
    root = X11Connection::rootWindow();
    activeAtom = X11Connection::atom("_NET_ACTIVE_WINDOW");
    if (!c || root == XCB_WINDOW_NONE || activeAtom == XCB_ATOM_NONE) {
        return;
    }
    // The event mask is per client and Qt shares this connection: add to Qt's mask, never replace it.
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    if (!attributes) {
        return;
    }
    const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    watching = true;
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
    // The application object may be gone before this one, and then there is no filter list to
    // leave.
    if (watching && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool ActiveWindowWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Runs for every X event, not just property changes, so that the noted time stays recent.
    X11Connection::noteServerTime(event);
    // The top bit marks events sent by another client and is masked off to compare the type alone.
    if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == root && notify->atom == activeAtom) {
            Q_EMIT activeWindowChanged();
        }
    }
    // Never consumes the event, since Qt needs it too.
    return false;
}
