#pragma once

#include "Platform/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QLatin1StringView>

// The colour scheme the desktop portal's settings report ("org.freedesktop.appearance"
// "color-scheme"), followed through its SettingChanged signal. Without a portal, or until it has
// answered, the answer is "no preference".
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT
public:
    static constexpr QLatin1StringView service{"org.freedesktop.portal.Desktop"};
    static constexpr QLatin1StringView path{"/org/freedesktop/portal/desktop"};
    static constexpr QLatin1StringView interface { "org.freedesktop.portal.Settings" };
    static constexpr QLatin1StringView appearanceNamespace{"org.freedesktop.appearance"};
    static constexpr QLatin1StringView colorSchemeKey{"color-scheme"};

    // Asks the portal without waiting; the answer arrives as colorSchemeChanged().
    explicit PortalColorSchemeSource(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return scheme; }

    // The scheme a portal value names: a number, possibly wrapped in variants; anything else is no preference.
    static ColorScheme fromPortalValue(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void update(ColorScheme value);

    QDBusConnection bus;
    ColorScheme scheme = ColorScheme::noPreference;
    bool heardChange = false;
};
