/*
 * Keeps the desktop's colour scheme up to date from one question asked at construction and from
 * change signals after it. Both routes convert the value with the same function and end in one
 * update step, which notifies listeners only when the scheme differs. A signal outranks an answer
 * still on its way.
 */
#include "Platform/X11/PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection bus, QObject* parent)
    : ColorSchemeSource(parent), bus(std::move(bus)) {
    // `this->` is needed, as the parameter of the same name has been moved from.
    if (!this->bus.isConnected()) {
        return;
    }
    // Subscribed before asking, so a change between the two is not lost.
    this->bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

ColorScheme PortalColorSchemeSource::fromPortalValue(const QVariant& value) {
    QVariant inner = value;
    // Read wraps the setting in a second variant; QtDBus hands nested variants over as QDBusVariant.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    // Only whole numbers pass. Without this check the text "1" would convert to 1 and count as
    // dark.
    switch (inner.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        break;
    default:
        return ColorScheme::noPreference;
    }
    switch (inner.toLongLong()) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

void PortalColorSchemeSource::read(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << QString(appearanceNamespace) << QString(colorSchemeKey);
    // The source owns the watcher, so an answer cannot arrive after the source is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Portals before version 2 only know Read.
            if (method == QLatin1StringView("ReadOne") &&
                reply.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.UnknownMethod")) {
                // Retried at most once, since an error to Read does not match the condition. Other
                // errors leave the scheme as it is.
                read(QStringLiteral("Read"));
            }
            return;
        }
        // A change signalled while the question was out is newer than this answer.
        if (heardChange || reply.arguments().isEmpty()) {
            return;
        }
        update(fromPortalValue(reply.arguments().constFirst()));
    });
}

void PortalColorSchemeSource::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal sends this signal for every setting, so others are filtered out.
    if (group != appearanceNamespace || key != colorSchemeKey) {
        return;
    }
    // Set even when the value is unchanged, because the pending answer is outdated either way.
    heardChange = true;
    update(fromPortalValue(value.variant()));
}

void PortalColorSchemeSource::update(ColorScheme value) {
    // A first answer of no preference equals the initial value and so emits nothing.
    if (value == scheme) {
        return;
    }
    scheme = value;
    Q_EMIT colorSchemeChanged();
}
