#pragma once

#include <Qt>
#include <optional>

// The stored form of a shortcut (a macOS virtual key code and a Carbon modifier mask, as the
// settings keep it) and its Qt equivalents.
namespace ShortcutKeys {

constexpr int commandMask = 0x100;
constexpr int shiftMask = 0x200;
constexpr int optionMask = 0x800;
constexpr int controlMask = 0x1000;

// The Qt key of a key code; nothing for keys a shortcut cannot use.
std::optional<Qt::Key> qtKey(int keyCode);
// Command is Ctrl, Option is Alt and Control is Meta.
Qt::KeyboardModifiers qtModifiers(int carbonMask);
// The key code of a Qt key (Key_Enter is the keypad's Enter); nothing for keys outside the table.
std::optional<int> keyCode(Qt::Key key);

} // namespace ShortcutKeys
