/*
 * Wraps the xcb connection that Qt owns in small helpers for the screen and root window, atoms,
 * window properties, extensions and the server time. The helpers that talk to the server fetch the
 * connection anew on each call and return a none, null or false value when there is none. The atom
 * cache and the last event time are statics shared by all callers; serverTime() is only as recent
 * as the last event handed to noteServerTime().
 */
#include "Platform/X11/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <cstdlib>
#include <memory>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_timestamp_t& lastTime() {
    static xcb_timestamp_t time = XCB_CURRENT_TIME;
    return time;
}

} // namespace

namespace X11Connection {

xcb_connection_t* connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return nullptr;
    }
    // Null when Qt runs on another platform, such as Wayland.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int screenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb parse $DISPLAY: ":0.1" gives screen 1, ":0" gives 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) {
        return 0;
    }
    std::free(host);
    return screen;
}

xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (!c) {
        return XCB_WINDOW_NONE;
    }
    const int screen = screenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The first screen stays the answer when the number matches none.
    xcb_window_t root = it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screen) {
            root = it.data->root;
            break;
        }
    }
    return root;
}

xcb_atom_t atom(const char* name) {
    static QHash<QByteArray, xcb_atom_t> cache;
    xcb_connection_t* c = connection();
    if (!c) {
        return XCB_ATOM_NONE;
    }
    const QByteArray key(name);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    // The 0 asks the server to create a missing atom, so a name no client has used yet still
    // resolves. Failures are not cached, so the next call asks again.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(key.size()), key.constData()), nullptr));
    if (!reply) {
        return XCB_ATOM_NONE;
    }
    cache.insert(key, reply->atom);
    return reply->atom;
}

std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // Long enough for any property these services read (WM_CLASS, client lists).
    constexpr quint32 longLength = 16384;
    // The length counts 32-bit units, so at most 64 KiB are returned.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, longLength), nullptr));
    // No type means the property is not set. One of a different type than asked for comes back as
    // an empty array instead.
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<quint32> property32(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    const auto value = property(window, name, type);
    // Also rejects the empty value of a type mismatch; of a longer value only the first item is
    // read.
    if (!value || value->size() < qsizetype(sizeof(quint32))) {
        return std::nullopt;
    }
    return *reinterpret_cast<const quint32*>(value->constData());
}

bool hasExtension(xcb_extension_t* extension) {
    xcb_connection_t* c = connection();
    if (!c) {
        return false;
    }
    // xcb keeps this data in its own cache, so it must not be freed.
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

xcb_timestamp_t serverTime() {
    return lastTime();
}

void noteServerTime(const xcb_generic_event_t* event) {
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // The top bit only marks events sent by another client.
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
        // Key, button and motion events hold the time at the same offset.
        time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
        break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        time = reinterpret_cast<const xcb_enter_notify_event_t*>(event)->time;
        break;
    case XCB_PROPERTY_NOTIFY:
        time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
        break;
    default:
        return;
    }
    // A zero time would erase the last real one.
    if (time != XCB_CURRENT_TIME) {
        lastTime() = time;
    }
}

} // namespace X11Connection
