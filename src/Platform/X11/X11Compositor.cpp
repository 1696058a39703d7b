#include "Platform/X11/X11Compositor.h"

#include "Platform/X11/X11Connection.h"

#include <QCoreApplication>
#include <QWindow>
#include <cstdlib>
#include <xcb/xfixes.h>

X11Compositor::X11Compositor(QObject* parent) : Compositor(parent) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c) {
        return;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(X11Connection::screenNumber());
    selection = X11Connection::atom(name.constData());
    if (selection == XCB_ATOM_NONE) {
        return;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The version must be agreed before any other XFixes request of this client.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        xcb_xfixes_select_selection_input(c, X11Connection::rootWindow(), selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        selectionNotify = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
        following = true;
    }
    // Asked after subscribing, so an owner that changes in between is not missed.
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    active = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
}

X11Compositor::~X11Compositor() {
    if (following && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void X11Compositor::keepDrawingAtBottomEdge(QWindow& window, const QColor& fill) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c) {
        return;
    }
    // The server fills exposed rows with the background pixel and moves the kept drawing by the bit
    // gravity; the pixel is premultiplied ARGB for a window with an alpha channel, whose top byte
    // a window without one ignores.
    const quint32 values[] = {qPremultiply(fill.rgba()), XCB_GRAVITY_SOUTH_WEST};
    xcb_change_window_attributes(c, xcb_window_t(window.winId()), XCB_CW_BACK_PIXEL | XCB_CW_BIT_GRAVITY, values);
}

bool X11Compositor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) == selectionNotify) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == selection) {
            update(notify->owner != XCB_WINDOW_NONE);
        }
    }
    return false;
}

void X11Compositor::update(bool owned) {
    if (owned == active) {
        return;
    }
    active = owned;
    Q_EMIT activeChanged();
}
