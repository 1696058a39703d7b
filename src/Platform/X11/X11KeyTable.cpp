/*
 * Translates Qt keys into X key symbols through a fixed table, and symbols into key codes and
 * modifier bits by asking the server. The server lookups fetch the mapping anew on each call, so a
 * changed keyboard layout needs no cache to be cleared, at the price of round trips.
 * maskOfKeysym() joins the key codes of a symbol with the modifier map, and heldModifierKeycodes()
 * uses it to tell lock keys from the rest. Without a connection these lookups give an empty list
 * or 0, while keysym() and modifierMask() work regardless.
 */
#include "Platform/X11/X11KeyTable.h"

#include "Platform/X11/X11Connection.h"

#include <QHash>
#include <X11/keysym.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb_keysyms.h>

namespace {

const QHash<int, xcb_keysym_t>& table() {
    static const QHash<int, xcb_keysym_t> keys = [] {
        QHash<int, xcb_keysym_t> t{
            {Qt::Key_Return, XK_Return},
            {Qt::Key_Enter, XK_KP_Enter},
            {Qt::Key_Tab, XK_Tab},
            {Qt::Key_Space, XK_space},
            {Qt::Key_Backspace, XK_BackSpace},
            {Qt::Key_Delete, XK_Delete},
            {Qt::Key_Escape, XK_Escape},
            {Qt::Key_Left, XK_Left},
            {Qt::Key_Right, XK_Right},
            {Qt::Key_Up, XK_Up},
            {Qt::Key_Down, XK_Down},
            {Qt::Key_Period, XK_period},
            {Qt::Key_Comma, XK_comma},
            {Qt::Key_Slash, XK_slash},
            {Qt::Key_Minus, XK_minus},
            {Qt::Key_Equal, XK_equal},
            {Qt::Key_Semicolon, XK_semicolon},
            {Qt::Key_Apostrophe, XK_apostrophe},
            {Qt::Key_QuoteLeft, XK_grave},
            {Qt::Key_BracketLeft, XK_bracketleft},
            {Qt::Key_Backslash, XK_backslash},
            {Qt::Key_BracketRight, XK_bracketright},
        };
        // Qt and X both number letters, digits and function keys consecutively, so an offset is
        // enough: i = 2 pairs Qt::Key_C with XK_c.
        for (int i = 0; i < 26; ++i) {
            t.insert(Qt::Key_A + i, XK_a + i);
        }
        for (int i = 0; i < 10; ++i) {
            t.insert(Qt::Key_0 + i, XK_0 + i);
        }
        for (int i = 0; i < 20; ++i) {
            t.insert(Qt::Key_F1 + i, XK_F1 + i);
        }
        return t;
    }();
    return keys;
}

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};

// `codes` points into `reply` and is valid only while that lives; it stays null when there is no
// connection or the request failed. It holds eight rows, one per modifier bit from Shift to Mod5,
// each `perModifier` codes wide and padded with 0.
struct ModifierMap {
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, Free> reply;
    const xcb_keycode_t* codes = nullptr;
    int perModifier = 0;
};

ModifierMap modifierMap() {
    ModifierMap map;
    xcb_connection_t* c = X11Connection::connection();
    if (!c) {
        return map;
    }
    map.reply.reset(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (map.reply) {
        map.codes = xcb_get_modifier_mapping_keycodes(map.reply.get());
        map.perModifier = map.reply->keycodes_per_modifier;
    }
    return map;
}

} // namespace

namespace X11KeyTable {

std::optional<xcb_keysym_t> keysym(Qt::Key key) {
    const auto found = table().constFind(key);
    return found == table().constEnd() ? std::nullopt : std::optional(*found);
}

// Alt and Meta become Mod1 and Mod4 by convention, without consulting the server's modifier map.
// Other Qt modifiers, such as the keypad's, are dropped.
quint16 modifierMask(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

QList<xcb_keycode_t> keycodes(xcb_keysym_t symbol) {
    QList<xcb_keycode_t> codes;
    xcb_connection_t* c = X11Connection::connection();
    if (!c) {
        return codes;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) {
        return codes;
    }
    // Several keys can carry one symbol. The array ends with XCB_NO_SYMBOL and is the caller's to
    // free; null means that no key has the symbol.
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, symbol)) {
        for (const xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
            if (!codes.contains(*code)) {
                codes.append(*code);
            }
        }
        std::free(found);
    }
    xcb_key_symbols_free(symbols);
    return codes;
}

quint16 maskOfKeysym(xcb_keysym_t symbol) {
    const QList<xcb_keycode_t> codes = keycodes(symbol);
    const ModifierMap map = modifierMap();
    for (int modifier = 0; map.codes && modifier < 8; ++modifier) {
        for (int i = 0; i < map.perModifier; ++i) {
            // With four codes per modifier, row 4 starts at index 16; Num Lock found there gives 1
            // << 4, which is Mod2. A symbol present in several rows yields the lowest bit.
            const xcb_keycode_t code = map.codes[modifier * map.perModifier + i];
            if (code != 0 && codes.contains(code)) {
                return quint16(1 << modifier);
            }
        }
    }
    return 0;
}

QList<xcb_keycode_t> heldModifierKeycodes() {
    QList<xcb_keycode_t> codes;
    // A lock that is mapped nowhere adds 0 here. The loop below skips whole rows, so a key sharing
    // a row with a lock is left out too.
    const quint16 lockMasks = XCB_MOD_MASK_LOCK | maskOfKeysym(XK_Num_Lock) | maskOfKeysym(XK_Scroll_Lock);
    const ModifierMap map = modifierMap();
    for (int modifier = 0; map.codes && modifier < 8; ++modifier) {
        if (lockMasks & (1 << modifier)) {
            continue;
        }
        for (int i = 0; i < map.perModifier; ++i) {
            const xcb_keycode_t code = map.codes[modifier * map.perModifier + i];
            if (code != 0 && !codes.contains(code)) {
                codes.append(code);
            }
        }
    }
    return codes;
}

} // namespace X11KeyTable
