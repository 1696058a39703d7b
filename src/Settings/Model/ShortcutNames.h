#pragma once

#include <QString>

// The display names of shortcuts in their stored form (see Platform/ShortcutKeys.h).
namespace ShortcutNames {

// "?" for a key code without a name.
QString keyName(int keyCode);
// The Linux form of a shortcut, modifiers in Qt's order: "Super+Shift+V", "Ctrl+Return".
QString describe(int keyCode, int modifiers);

} // namespace ShortcutNames
