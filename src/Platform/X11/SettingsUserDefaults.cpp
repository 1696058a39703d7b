#include "Platform/X11/SettingsUserDefaults.h"

#include "Platform/LocalFiles.h"

#include <QDir>
#include <QEvent>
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

// QSettings reads and writes the file by itself once a value changed; that write only happens
// while the file is still one it may replace.
class SyncGuard : public QObject {
public:
    explicit SyncGuard(std::function<bool()> usable) : usable(std::move(usable)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest && !usable(); }

private:
    std::function<bool()> usable;
};

} // namespace

QString SettingsUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillfen/Quillfen.conf");
}

SettingsUserDefaults::SettingsUserDefaults(Tell tell) : SettingsUserDefaults(defaultPath(), std::move(tell)) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& iniPath, Tell tell) : path(iniPath), tell(std::move(tell)) {
    // QSettings opens the file without a check of its own and waits on a pipe for good; a write
    // would go through a link to whatever it names.
    if (!fileUsable()) {
        readable = false;
        return;
    }
    // Owner-only like the data folder. Qt's writes keep the mode of the file they replace, so an
    // owner-only file made before the first write stays owner-only.
    if (LocalFiles::makeOwnerOnlyFolder(QFileInfo(iniPath).path())) {
        if (!LocalFiles::setModeWithoutFollowing(iniPath, 0600) && LocalFiles::readRegularFile(iniPath).missing) {
            LocalFiles::writeAtomically(iniPath, QByteArray(), 0600);
        }
    }
    settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    syncGuard = std::make_unique<SyncGuard>([this] { return fileUsable(); });
    settings->installEventFilter(syncGuard.get());
}

SettingsUserDefaults::~SettingsUserDefaults() {
    if (settings && !fileUsable()) {
        // QSettings writes pending changes when it goes, with no way to stop it: never let it.
        (void)settings.release();
    }
}

bool SettingsUserDefaults::fileUsable() {
    if (LocalFiles::mayReplace(path)) {
        return true;
    }
    if (!told) {
        told = true;
        const QString line =
            QStringLiteral("%1 is not a regular file: it is left as it is, and settings are not read from it or "
                           "saved to it in this run")
                .arg(path);
        qWarning("Quillfen: %s", qUtf8Printable(line));
        if (tell) {
            tell(line);
        }
    }
    return false;
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    const QString k = escaped(key);
    if (!settings) {
        return unsaved.contains(k) ? unsaved.value(k) : registered.value(key);
    }
    if (settings->contains(k)) {
        QVariant v = settings->value(k);
        if (v.typeId() == QMetaType::QString && v.toString() == emptyListMarker) {
            return QStringList{};
        }
        return v;
    }
    return registered.value(key);
}

bool SettingsUserDefaults::hasStoredValue(const QString& key) const {
    return settings ? settings->contains(escaped(key)) : unsaved.contains(escaped(key));
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (!settings) {
        unsaved.insert(escaped(key), value);
        return;
    }
    const bool isList = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
    if (isList && value.toList().isEmpty()) {
        settings->setValue(escaped(key), emptyListMarker);
        return;
    }
    settings->setValue(escaped(key), value);
}

void SettingsUserDefaults::remove(const QString& key) {
    if (!settings) {
        unsaved.remove(escaped(key));
        return;
    }
    settings->remove(escaped(key));
}

void SettingsUserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        registered.insert(it.key(), it.value());
    }
}

bool SettingsUserDefaults::synchronize() {
    if (!settings || !fileUsable()) {
        return false;
    }
    settings->sync();
    // An unwritable file or folder shows only here; QSettings keeps the values in memory.
    return settings->status() == QSettings::NoError;
}
