#pragma once

#include <QList>
#include <Qt>
#include <optional>
#include <xcb/xcb.h>

// Qt keys and modifiers as X key symbols, key codes and modifier masks.
namespace X11KeyTable {

// The key symbol of a key a shortcut can use (letters as lower case, the unshifted symbol).
std::optional<xcb_keysym_t> keysym(Qt::Key key);
// Ctrl → Control, Alt → Mod1, Shift → Shift, Meta → Mod4 (Super).
quint16 modifierMask(Qt::KeyboardModifiers modifiers);

// The key codes that produce the symbol in the current keyboard mapping.
QList<xcb_keycode_t> keycodes(xcb_keysym_t symbol);
// The modifier bit a key with this symbol is mapped to (Num Lock is usually Mod2); 0 when none.
quint16 maskOfKeysym(xcb_keysym_t symbol);
// Key codes of the modifiers the user can hold (Shift, Control, Alt, Super, AltGr, …), leaving
// out the lock keys, whose state a press would toggle.
QList<xcb_keycode_t> heldModifierKeycodes();

} // namespace X11KeyTable
