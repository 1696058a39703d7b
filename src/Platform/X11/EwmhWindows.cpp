/*
 * Reads and sets window properties over the one X connection that X11Connection holds, and asks
 * the window manager for changes through client messages sent to the root window. Reads wait for
 * the server's answer and turn a missing property into none, zero or an empty list. Of the writes,
 * only the activation request waits to learn whether the server took it; the others are flushed
 * and report nothing. No state is kept here between calls, so a window returned by one function
 * may be gone by the time it is passed to another.
 */
#include "Platform/X11/EwmhWindows.h"

#include "Platform/X11/X11Connection.h"

#include <cstdlib>
#include <cstring>

namespace EwmhWindows {

xcb_window_t activeWindow() {
    const auto window = X11Connection::property32(X11Connection::rootWindow(),
                                                  X11Connection::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return window.value_or(XCB_WINDOW_NONE);
}

std::optional<WindowInfo> info(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE || !X11Connection::connection()) {
        return std::nullopt;
    }
    WindowInfo result;
    result.window = window;
    // WM_CLASS is two NUL-terminated strings; an absent one does not mean the window is gone.
    const auto wmClass = X11Connection::property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (wmClass) {
        // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty last part. value() gives an
        // empty string for a part that is not there, so a malformed property with no NUL still
        // fills the instance.
        const QList<QByteArray> parts = wmClass->split('\0');
        result.instance = QString::fromLocal8Bit(parts.value(0));
        result.windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    const auto pid = X11Connection::property32(window, X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    result.pid = pid.value_or(0);
    // Either property proves that the window exists, so the extra round trip is made only when
    // both are absent.
    if (!wmClass && !pid) {
        // Tell a missing window from one without these properties.
        xcb_connection_t* c = X11Connection::connection();
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        if (!attributes) {
            return std::nullopt;
        }
        std::free(attributes);
    }
    return result;
}

QList<xcb_window_t> clientList() {
    QList<xcb_window_t> windows;
    const auto list =
        X11Connection::property(X11Connection::rootWindow(), X11Connection::atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!list) {
        return windows;
    }
    // Whole window ids only: 10 bytes would give two, the last 2 bytes being left out.
    const qsizetype count = list->size() / qsizetype(sizeof(xcb_window_t));
    for (qsizetype i = 0; i < count; ++i) {
        xcb_window_t window;
        // Copied rather than cast, as a byte array promises no alignment for 32-bit reads.
        std::memcpy(&window, list->constData() + i * sizeof(xcb_window_t), sizeof(window));
        windows.append(window);
    }
    return windows;
}

QList<std::pair<xcb_window_t, qint64>> clientProcesses() {
    QList<std::pair<xcb_window_t, qint64>> named;
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t pidAtom = X11Connection::atom("_NET_WM_PID");
    if (!c || pidAtom == XCB_ATOM_NONE) {
        return named;
    }
    // Asked all at once: one wait for the server, not one per window.
    const QList<xcb_window_t> windows = clientList();
    QList<xcb_get_property_cookie_t> asked;
    for (const xcb_window_t window : windows) {
        // Offset 0 and length 1 count 32-bit units, so at most one number comes back. The cookies
        // stand in the order of the windows, which pairs each reply with its window below.
        asked.append(xcb_get_property(c, false, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        auto* reply = xcb_get_property_reply(c, asked.at(i), nullptr);
        // A window closed since the list was read gives a null reply, and one without the property
        // gives format 0; both are left out. The value length is in bytes.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            named.append({windows.at(i), *static_cast<const quint32*>(xcb_get_property_value(reply))});
        }
        // Replies belong to the caller; freeing a null one does nothing.
        std::free(reply);
    }
    return named;
}

bool requestActivation(xcb_window_t window) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    const xcb_atom_t activeAtom = X11Connection::atom("_NET_ACTIVE_WINDOW");
    if (!c || root == XCB_WINDOW_NONE || window == XCB_WINDOW_NONE || activeAtom == XCB_ATOM_NONE) {
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = activeAtom;
    message.data.data32[0] = 2;
    message.data.data32[1] = X11Connection::serverTime();
    message.data.data32[2] = activeWindow();
    // The window manager is the client that selects substructure redirection on the root, so this
    // mask brings the message to it.
    const auto cookie =
        xcb_send_event_checked(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&message));
    // Waits for the server's verdict on the sending alone: no error does not mean that the window
    // manager activated the window.
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

void showOnAllDesktops(xcb_window_t window) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t desktopAtom = X11Connection::atom("_NET_WM_DESKTOP");
    if (!c || window == XCB_WINDOW_NONE || desktopAtom == XCB_ATOM_NONE) {
        return;
    }
    constexpr quint32 allDesktops = 0xFFFFFFFF;
    // Property and message are both sent without asking whether the window is mapped, so the
    // caller need not know.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = desktopAtom;
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 2;
    xcb_send_event(c, 0, X11Connection::rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited here, so without the flush the requests could stay in xcb's output
    // buffer.
    xcb_flush(c);
}

void setTransientFor(xcb_window_t window, xcb_window_t parent) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || window == XCB_WINDOW_NONE) {
        return;
    }
    // Having no parent is expressed by removing the property, not by storing window 0 in it.
    // Deleting an absent property is no error, so this can be repeated.
    if (parent == XCB_WINDOW_NONE) {
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parent);
    }
    xcb_flush(c);
}

xcb_window_t clientLeader(xcb_window_t window) {
    return X11Connection::property32(window, X11Connection::atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW)
        .value_or(XCB_WINDOW_NONE);
}

} // namespace EwmhWindows
