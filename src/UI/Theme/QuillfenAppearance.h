#pragma once

#include "Platform/ColorSchemeSource.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class Theme;
class UserDefaults;

namespace QuillfenAppearances {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuillfenAppearance)

// The appearance choice: follow the desktop, always light, always dark.
enum class QuillfenAppearance { System, Light, Dark };
Q_ENUM_NS(QuillfenAppearance)

// User defaults key holding the raw value of the stored choice.
inline constexpr QLatin1StringView appearanceKey{"norvashAppearance"};

// In menu order: System, Light, Dark.
QList<QuillfenAppearance> allCases();
// "system", "light", "dark".
QString rawValue(QuillfenAppearance appearance);
// Exact, case-sensitive match of a raw value.
std::optional<QuillfenAppearance> fromRawValue(const QString& raw);
// "Follow System", "Light", "Dark", looked up in the interface language.
QString title(QuillfenAppearance appearance);

// The stored choice; a missing key or any other text is System.
QuillfenAppearance current(const UserDefaults& defaults);
QuillfenAppearance current();

// Stores the choice first when `persist`, then makes every window and colour follow it.
void apply(QuillfenAppearance appearance, bool persist, UserDefaults& defaults, Theme& theme);
void apply(QuillfenAppearance appearance, bool persist);

// Whether the desktop is dark: its colour scheme when it states one, else a dark palette window.
bool systemIsDark(ColorScheme scheme, const QColor& paletteWindow);
// Whether a choice draws dark under the desktop's answer.
bool resolvesDark(QuillfenAppearance appearance, ColorScheme scheme, const QColor& paletteWindow);

// The palette of Widgets chrome (menus, alerts, file panels) in our light or dark appearance.
QPalette widgetPalette(bool dark);
// Makes Widgets chrome follow the appearance in force: the desktop's own palette while it is as dark
// as that appearance, our widgetPalette() otherwise. Once, when the application has started.
void followWithWidgets(Theme& theme);
// The window colour of the desktop's palette, also while our palette stands in for it.
QColor desktopWindowColor();

// The status-item glyph: the logo cut out of a 22-point square (the logo itself framed to 18
// points, centred) at the given scale, filled with `glyph` by the even-odd rule.
QImage menuIconImage(qreal scale, const QColor& glyph);
// The status-item icon at 1x and 2x. Panels do not tint icons on Linux, so the glyph is white
// while the desktop is dark and black otherwise.
QIcon menuIcon();

} // namespace QuillfenAppearances

using QuillfenAppearances::QuillfenAppearance;
