#include "XTestKeyEventPoster.h"

#include "X11Connection.h"
#include "X11KeyTable.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xtest.h>

bool XTestKeyEventPoster::postPaste(const QString& windowClass) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !X11Connection::hasExtension(&xcb_test_id)) {
        return false;
    }
    const QList<xcb_keycode_t> control = X11KeyTable::keycodes(XK_Control_L);
    const QList<xcb_keycode_t> shift = X11KeyTable::keycodes(XK_Shift_L);
    const QList<xcb_keycode_t> v = X11KeyTable::keycodes(XK_v);
    const bool withShift = pasteChord(windowClass) == Chord::ControlShiftV;
    if (control.isEmpty() || v.isEmpty() || (withShift && shift.isEmpty())) {
        return false;
    }

    QList<xcb_keycode_t> held;
    if (auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
        for (const xcb_keycode_t code : X11KeyTable::heldModifierKeycodes()) {
            if (keymap->keys[code / 8] & (1 << (code % 8))) {
                held.append(code);
            }
        }
        std::free(keymap);
    }

    QList<xcb_void_cookie_t> cookies;
    auto send = [&](quint8 type, xcb_keycode_t code) {
        cookies.append(xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0));
    };
    for (const xcb_keycode_t code : std::as_const(held)) {
        send(XCB_KEY_RELEASE, code);
    }
    send(XCB_KEY_PRESS, control.first());
    if (withShift) {
        send(XCB_KEY_PRESS, shift.first());
    }
    send(XCB_KEY_PRESS, v.first());
    send(XCB_KEY_RELEASE, v.first());
    if (withShift) {
        send(XCB_KEY_RELEASE, shift.first());
    }
    send(XCB_KEY_RELEASE, control.first());
    for (const xcb_keycode_t code : std::as_const(held)) {
        send(XCB_KEY_PRESS, code);
    }
    bool sent = true;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            sent = false;
            std::free(error);
        }
    }
    return sent;
}
