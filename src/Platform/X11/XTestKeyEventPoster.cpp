#include "Platform/X11/XTestKeyEventPoster.h"

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11KeyTable.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xtest.h>

namespace {

// The key symbols of the chord, modifiers first.
QList<xcb_keysym_t> chordSymbols(KeyEventPoster::Chord chord) {
    switch (chord) {
    case KeyEventPoster::Chord::ControlV:
        return {XK_Control_L, XK_v};
    case KeyEventPoster::Chord::ControlShiftV:
        return {XK_Control_L, XK_Shift_L, XK_v};
    case KeyEventPoster::Chord::ShiftInsert:
        return {XK_Shift_L, XK_Insert};
    }
    return {};
}

} // namespace

bool XTestKeyEventPoster::postPaste(Chord chord) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !X11Connection::hasExtension(&xcb_test_id)) {
        return false;
    }
    QList<xcb_keycode_t> keys;
    for (const xcb_keysym_t symbol : chordSymbols(chord)) {
        const QList<xcb_keycode_t> codes = X11KeyTable::keycodes(symbol);
        if (codes.isEmpty()) {
            return false;
        }
        keys.append(codes.first());
    }

    // Modifiers still held are lifted for the chord and pressed again after it. Other keys still
    // down are the shortcut that asked for this paste: while its key is down its grab takes every
    // key event, the chord's too, so it is released first and not pressed again.
    QList<xcb_keycode_t> held;
    QList<xcb_keycode_t> down;
    if (auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
        const QList<xcb_keycode_t> modifiers = X11KeyTable::heldModifierKeycodes();
        for (int code = 8; code < 256; ++code) {
            if (keymap->keys[code / 8] & (1 << (code % 8))) {
                (modifiers.contains(xcb_keycode_t(code)) ? held : down).append(xcb_keycode_t(code));
            }
        }
        std::free(keymap);
    }

    QList<xcb_void_cookie_t> cookies;
    auto send = [&](quint8 type, xcb_keycode_t code) {
        cookies.append(xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0));
    };
    for (const xcb_keycode_t code : std::as_const(down)) {
        send(XCB_KEY_RELEASE, code);
    }
    for (const xcb_keycode_t code : std::as_const(held)) {
        send(XCB_KEY_RELEASE, code);
    }
    for (const xcb_keycode_t code : std::as_const(keys)) {
        send(XCB_KEY_PRESS, code);
    }
    for (auto code = keys.crbegin(); code != keys.crend(); ++code) {
        send(XCB_KEY_RELEASE, *code);
    }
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
