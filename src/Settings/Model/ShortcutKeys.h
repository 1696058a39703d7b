#pragma once

#include <QString>
#include <Qt>
#include <optional>

// The stored form of shortcuts (macOS virtual key codes, Carbon modifier masks) against Qt's keys, and their display
// names.
namespace ShortcutKeys {

// The Qt key of a macOS virtual key code; nothing for keys a shortcut cannot use.
std::optional<Qt::Key> qtKey(int keyCode);
Qt::KeyboardModifiers qtModifiers(int carbonMask);
// The stored key code of a Qt key (Key_Enter is the keypad's Enter); nothing for keys outside the table.
std::optional<int> keyCode(Qt::Key key);

// "?" for a key code without a name.
QString keyName(int keyCode);
// The Linux form of a shortcut, modifiers in Qt's order: "Super+Shift+V", "Ctrl+Return".
QString describe(int keyCode, int modifiers);

} // namespace ShortcutKeys
