#include "Platform/X11/SettingsUserDefaults.h"

#include "Platform/LocalFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// QSettings' INI form cannot tell an empty list from a missing value; keep a marker instead.
const QString emptyListMarker = QStringLiteral("@QuillfenEmptyList");

QString escaped(const QString& key) {
    // Keys are flat; a slash would make QSettings open a group.
    QString out = key;
    out.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return out;
}

} // namespace

QString SettingsUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillfen/Quillfen.conf");
}

SettingsUserDefaults::SettingsUserDefaults() : SettingsUserDefaults(defaultPath()) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& iniPath) : settings(iniPath, QSettings::IniFormat) {
    // Owner-only like the data folder. Qt's writes keep the mode of the file they replace, so an
    // owner-only file made before the first write stays owner-only.
    if (LocalFiles::makeOwnerOnlyFolder(QFileInfo(iniPath).path())) {
        if (!LocalFiles::setModeWithoutFollowing(iniPath, 0600) && LocalFiles::readRegularFile(iniPath).missing) {
            LocalFiles::writeAtomically(iniPath, QByteArray(), 0600);
        }
    }
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    const QString k = escaped(key);
    if (settings.contains(k)) {
        QVariant v = settings.value(k);
        if (v.typeId() == QMetaType::QString && v.toString() == emptyListMarker) {
            return QStringList{};
        }
        return v;
    }
    return registered.value(key);
}

bool SettingsUserDefaults::hasStoredValue(const QString& key) const {
    return settings.contains(escaped(key));
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const bool isList = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
    if (isList && value.toList().isEmpty()) {
        settings.setValue(escaped(key), emptyListMarker);
        return;
    }
    settings.setValue(escaped(key), value);
}

void SettingsUserDefaults::remove(const QString& key) {
    settings.remove(escaped(key));
}

void SettingsUserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        registered.insert(it.key(), it.value());
    }
}

bool SettingsUserDefaults::synchronize() {
    settings.sync();
    // An unwritable file or folder shows only here; QSettings keeps the values in memory.
    return settings.status() == QSettings::NoError;
}
