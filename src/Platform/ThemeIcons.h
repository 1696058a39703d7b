#pragma once

#include <QIcon>
#include <QString>

// Named icons of the freedesktop icon themes.
namespace ThemeIcons {

// The icon of the theme in use. Where that theme and those it falls back on have none, the icon of another installed
// theme that has it: a desktop that does not tell Qt its theme (a plain window manager) leaves Qt with hicolor, which
// lacks most names. Null when no theme has it. Safe on any thread.
QIcon icon(const QString& name);

} // namespace ThemeIcons
