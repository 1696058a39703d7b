/*
 * Stores, reads and resolves the light, dark or system setting and brings the widgets' palettes in
 * line with it. apply writes the stored text and hands the setting to the Theme; the Theme's
 * paletteChanged signal drives a follower that swaps the application and tooltip palettes when
 * theme and desktop disagree on light or dark. During such an override the application palette no
 * longer shows the desktop's colour, so the follower remembers it and desktopWindowColor hands it
 * out. The menu icon is drawn here as well.
 */
#include "UI/Theme/QuillfenAppearance.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "UI/Theme/QuillfenCut.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <utility>

namespace QuillfenAppearances {

namespace {

// Sizes before scaling: the glyph is centred in the icon, with (22 - 18) / 2 = 2 points free on
// each side.
constexpr qreal menuIconPoints = 22;
constexpr qreal menuGlyphPoints = 18;

} // namespace

QList<QuillfenAppearance> allCases() {
    return {QuillfenAppearance::System, QuillfenAppearance::Light, QuillfenAppearance::Dark};
}

// These texts are what apply stores and fromRawValue looks up. Changing one makes settings already
// stored under it unreadable, and current then falls back to System.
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

// Searches allCases, so a case left out of that list could be stored but not read back. The match
// is exact: "Dark" is not "dark".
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

// A missing value and an unknown text both count as System.
QuillfenAppearance current(const UserDefaults& defaults) {
    const auto stored = defaults.string(appearanceKey);
    return stored ? fromRawValue(*stored).value_or(QuillfenAppearance::System) : QuillfenAppearance::System;
}

QuillfenAppearance current() {
    const auto& defaults = Platform::services().userDefaults;
    return defaults ? current(*defaults) : QuillfenAppearance::System;
}

// Without persist the theme changes but the stored choice stays, so a later call to current still
// returns the old one.
void apply(QuillfenAppearance appearance, bool persist, UserDefaults& defaults, Theme& theme) {
    if (persist) {
        defaults.setValue(appearanceKey, rawValue(appearance));
    }
    theme.setAppearance(appearance);
}

void apply(QuillfenAppearance appearance, bool persist) {
    if (const auto& defaults = Platform::services().userDefaults) {
        apply(appearance, persist, *defaults, Theme::shared());
        return;
    }
    // With no defaults store the setting still takes effect, but nothing is stored even if persist
    // is set.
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
    // Reached only when the desktop states no preference. A window colour with all channels at 43
    // has lightness of about 0.17 and counts as dark; an invalid colour counts as light.
    return paletteWindow.isValid() && paletteWindow.lightnessF() < 0.5;
}

// An explicit Light or Dark ignores both desktop inputs; they matter for System alone.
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

QPalette widgetPalette(bool dark) {
    const auto pick = [dark](const AdaptiveColor& color) { return color.resolved(dark); };
    const QColor text = pick(Theme::chromeTextPrimaryNS);
    const QColor window = pick(Theme::windowNS);
    // Two thirds of the way from the text to the window: plainly fainter than any enabled text.
    const QColor faint = QColor::fromRgbF(text.redF() + (window.redF() - text.redF()) * 0.6f,
                                          text.greenF() + (window.greenF() - text.greenF()) * 0.6f,
                                          text.blueF() + (window.blueF() - text.blueF()) * 0.6f);
    // Bevel shades (light, mid, dark, shadow) derive from the button and window colours.
    QPalette palette(pick(Theme::pillBGNS), window);
    // Writing each group out keeps inactive windows looking like the active one. Disabled differs
    // from the other two in the three faint text roles.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::WindowText, disabled ? faint : text);
        palette.setColor(group, QPalette::Text, disabled ? faint : text);
        palette.setColor(group, QPalette::ButtonText, disabled ? faint : text);
        palette.setColor(group, QPalette::Base, pick(Theme::cardBodyNS));
        palette.setColor(group, QPalette::AlternateBase, pick(Theme::sidebarNS));
        palette.setColor(group, QPalette::ToolTipBase, pick(Theme::cardBodyNS));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, pick(Theme::chromeTextTertiaryNS));
        palette.setColor(group, QPalette::BrightText, pick(Theme::selectionNS));
        palette.setColor(group, QPalette::Highlight, pick(Theme::selectionNS));
        palette.setColor(group, QPalette::HighlightedText, pick(Theme::onAccentNS));
        palette.setColor(group, QPalette::Link, pick(Theme::selectionNS));
        palette.setColor(group, QPalette::LinkVisited, pick(Theme::selectionNS));
    }
    return palette;
}

namespace {

// Puts our palette in place of the desktop's while the two disagree on light or dark, and gives the
// desktop's back once they agree again.
class WidgetsPaletteFollower : public QObject {
public:
    // The theme is the parent and so deletes the follower with itself. The sync at the end covers
    // a theme that already disagrees with the desktop before any signal arrives.
    explicit WidgetsPaletteFollower(Theme& theme) : QObject(&theme), theme(theme) {
        connect(&theme, &Theme::paletteChanged, this, &WidgetsPaletteFollower::sync);
        QCoreApplication::instance()->installEventFilter(this);
        sync();
    }
    ~WidgetsPaletteFollower() override {
        // Empties the slot so that desktopWindowColor does not reach a deleted object and
        // followWithWidgets can create a new follower.
        instance() = nullptr;
        // Runs while the theme is torn down: it must not be asked again.
        applying = true;
        if (std::exchange(overriding, false)) {
            QApplication::setPalette(QPalette());
            QToolTip::setPalette(desktopToolTips);
        }
    }

    static WidgetsPaletteFollower*& instance() {
        static WidgetsPaletteFollower* follower = nullptr;
        return follower;
    }

    // During an override the application palette is our own, so only the remembered colour still
    // tells what the desktop uses.
    QColor desktopWindow() const { return overriding ? desktop : QGuiApplication::palette().color(QPalette::Window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Setting the palette in sync can raise this same event; the applying flag keeps sync from
        // being entered again from within itself.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance() && !applying)
            sync();
        return QObject::eventFilter(watched, event);
    }

private:
    void sync() {
        // Read only while the desktop's palette is in force. Read during an override it would be
        // our own window colour, and the theme would then be compared with itself.
        if (!overriding)
            desktop = QGuiApplication::palette().color(QPalette::Window);
        const bool desktopDark = desktop.isValid() && desktop.lightnessF() < 0.5;
        const bool override = theme.isDark() != desktopDark;
        // Nothing to set and nothing to undo. A dark theme on a light desktop overrides; when the
        // theme turns light again, overriding is still true, so the code below runs once more to
        // restore the desktop's palettes.
        if (!override && !overriding)
            return;
        applying = true;
        // Set before the palette changes, so code that reacts to an override and asks for
        // desktopWindow already gets the remembered colour.
        overriding = override;
        // A palette without explicit roles resolves to the desktop's and keeps following it.
        QApplication::setPalette(override ? widgetPalette(theme.isDark()) : QPalette());
        // Tooltips keep a palette of their own, taken from the desktop once at start.
        QToolTip::setPalette(override ? widgetPalette(theme.isDark()) : desktopToolTips);
        // Qt tells only windows that exist on screen; a menu built but never shown yet (the tray's)
        // would keep the old palette.
        QEvent change(QEvent::ApplicationPaletteChange);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->testAttribute(Qt::WA_WState_Created))
                QCoreApplication::sendEvent(window, &change);
        }
        applying = false;
    }

    Theme& theme;
    QColor desktop;
    // Members are initialised before the constructor's body calls sync, so this holds the tooltip
    // palette from before the follower's first override.
    const QPalette desktopToolTips = QToolTip::palette();
    bool overriding = false;
    bool applying = false;
};

} // namespace

void followWithWidgets(Theme& theme) {
    // A reference to the static slot, so the assignment below registers the new follower. While
    // one exists, further calls change nothing, even with another theme.
    auto*& follower = WidgetsPaletteFollower::instance();
    if (!follower)
        follower = new WidgetsPaletteFollower(theme);
}

QColor desktopWindowColor() {
    const WidgetsPaletteFollower* follower = WidgetsPaletteFollower::instance();
    return follower ? follower->desktopWindow() : QGuiApplication::palette().color(QPalette::Window);
}

QImage menuIconImage(qreal scale, const QColor& glyph) {
    // At scale 2 the image is 44 pixels wide, the inset 4 and the glyph 36.
    const int pixels = qRound(menuIconPoints * scale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = (menuIconPoints - menuGlyphPoints) / 2 * scale;
    const QRectF frame(inset, inset, menuGlyphPoints * scale, menuGlyphPoints * scale);
    painter.fillPath(QuillfenCut::path(frame), glyph);
    painter.end();
    // Set after painting, because the coordinates above are already in device pixels and a painter
    // on an image with a ratio of 2 would scale them again.
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon menuIcon() {
    // The glyph follows isSystemDark, not the isDark that decides the widget palette.
    const QColor glyph = Theme::shared().isSystemDark() ? QColor(Qt::white) : QColor(Qt::black);
    QIcon icon;
    // Two sizes let QIcon choose a sharp image for normal and for double-density screens.
    for (const qreal scale : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(menuIconImage(scale, glyph)));
    }
    return icon;
}

} // namespace QuillfenAppearances
