/*
 * Turns the light, dark or follow-system choice into stored text, a visible title and a theme
 * setting, and draws the menu icon. The choice is read with current and set with apply, which can
 * also save it under appearanceKey. resolvesDark settles a choice to dark or light, asking
 * systemIsDark when it follows the system.
 */
#include "QuillfenAppearance.h"

#include "Localization.h"
#include "PlatformServices.h"
#include "QuillfenCut.h"
#include "Theme.h"
#include "UserDefaults.h"

#include <QPainter>

namespace QuillfenAppearances {

namespace {

constexpr qreal menuIconPoints = 22;
// Leaves a margin of (22 - 18) / 2 = 2 points on each side of the glyph.
constexpr qreal menuGlyphPoints = 18;

} // namespace

// fromRawValue searches this list, so a case left out here could be saved but not read back.
QList<QuillfenAppearance> allCases() {
    return {QuillfenAppearance::System, QuillfenAppearance::Light, QuillfenAppearance::Dark};
}

// These strings are what apply saves; with a changed one, earlier saved choices would read back as
// System.
QString rawValue(QuillfenAppearance appearance) {
    switch (appearance) {
    case QuillfenAppearance::Light:
        return QStringLiteral("light");
    case QuillfenAppearance::Dark:
        return QStringLiteral("dark");
    case QuillfenAppearance::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<QuillfenAppearance> fromRawValue(const QString& raw) {
    for (const QuillfenAppearance appearance : allCases()) {
        if (rawValue(appearance) == raw) {
            return appearance;
        }
    }
    return std::nullopt;
}

QString title(QuillfenAppearance appearance) {
    switch (appearance) {
    case QuillfenAppearance::Light:
        return localized(QStringLiteral("Light"));
    case QuillfenAppearance::Dark:
        return localized(QStringLiteral("Dark"));
    case QuillfenAppearance::System:
        break;
    }
    return localized(QStringLiteral("Follow System"));
}

QuillfenAppearance current(const UserDefaults& defaults) {
    const auto stored = defaults.string(appearanceKey);
    // Both a missing value and an unknown one count as System.
    return stored ? fromRawValue(*stored).value_or(QuillfenAppearance::System) : QuillfenAppearance::System;
}

QuillfenAppearance current() {
    const auto& defaults = Platform::services().userDefaults;
    return defaults ? current(*defaults) : QuillfenAppearance::System;
}

void apply(QuillfenAppearance appearance, bool persist, UserDefaults& defaults, Theme& theme) {
    if (persist) {
        // Saved before the theme changes, so code that reacts to the theme already finds the new
        // choice stored.
        defaults.setValue(appearanceKey, rawValue(appearance));
    }
    theme.setAppearance(appearance);
}

void apply(QuillfenAppearance appearance, bool persist) {
    if (const auto& defaults = Platform::services().userDefaults) {
        apply(appearance, persist, *defaults, Theme::shared());
        return;
    }
    // With no settings store, the theme still changes but nothing is saved, whatever persist says.
    Theme::shared().setAppearance(appearance);
}

bool systemIsDark(ColorScheme scheme, const QColor& paletteWindow) {
    switch (scheme) {
    case ColorScheme::dark:
        return true;
    case ColorScheme::light:
        return false;
    case ColorScheme::noPreference:
        break;
    }
    // With no stated preference the window colour decides: a grey of 48 out of 255 has lightness
    // 0.19 and is dark, exactly 0.5 is light, and an invalid colour is light.
    return paletteWindow.isValid() && paletteWindow.lightnessF() < 0.5;
}

bool resolvesDark(QuillfenAppearance appearance, ColorScheme scheme, const QColor& paletteWindow) {
    switch (appearance) {
    case QuillfenAppearance::Light:
        return false;
    case QuillfenAppearance::Dark:
        return true;
    case QuillfenAppearance::System:
        break;
    }
    return systemIsDark(scheme, paletteWindow);
}

QImage menuIconImage(qreal scale, const QColor& glyph) {
    const int pixels = qRound(menuIconPoints * scale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At scale 2 the image is 44 pixels wide, the inset 4 and the glyph 36.
    const qreal inset = (menuIconPoints - menuGlyphPoints) / 2 * scale;
    const QRectF frame(inset, inset, menuGlyphPoints * scale, menuGlyphPoints * scale);
    painter.fillPath(QuillfenCut::path(frame), glyph);
    painter.end();
    // Set after painting, because the frame is already in pixels and a painter would scale it a
    // second time.
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon menuIcon() {
    // Follows the system's darkness, not the appearance chosen in the app. The colour is fixed in
    // the pixmaps, so a switch needs a new icon.
    const QColor glyph = Theme::shared().isSystemDark() ? QColor(Qt::white) : QColor(Qt::black);
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(menuIconImage(scale, glyph)));
    }
    return icon;
}

} // namespace QuillfenAppearances
