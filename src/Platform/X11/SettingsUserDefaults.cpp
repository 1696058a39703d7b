#include "Platform/X11/SettingsUserDefaults.h"

#include "Platform/LocalFiles.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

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

SettingsUserDefaults::SettingsUserDefaults(const QString& iniPath, Tell tell)
    : path(iniPath), lockPath(iniPath + QStringLiteral(".lock")), tell(std::move(tell)) {
    // QSettings opens the file without a check of its own and waits on a pipe for good; a write
    // would go through a link to whatever it names.
    if (!LocalFiles::mayReplace(path)) {
        tellOnce(QStringLiteral("%1 is not a regular file: it is left as it is, and settings are not read from it or "
                                "saved to it in this run")
                     .arg(path));
        readable = false;
        return;
    }
    // Looked at before anything opens it: QSettings would read it whole, and keep it, for the run.
    if (LocalFiles::look(path, largestFileBytes) == LocalFiles::Found::tooLarge) {
        tellOnce(QStringLiteral("%1 is larger than %2 MiB, far more than settings take: it is left as it is, unread, "
                                "and settings are not read from it or saved to it in this run")
                     .arg(path)
                     .arg(largestFileBytes >> 20));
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
    // A file that is there but cannot be read (another owner's, say) would read as empty and then be
    // written over with the defaults.
    if (const LocalFiles::ReadResult read = LocalFiles::readRegularFile(iniPath, largestFileBytes);
        !read.data && !read.missing) {
        tellOnce(QStringLiteral("%1 could not be read: it is left as it is, and settings are not read from it or "
                                "saved to it in this run")
                     .arg(path));
        readable = false;
        return;
    }
    // Reading takes no lock; only writes wait for QSettings' lock file, so it is checked before each.
    settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    syncGuard = std::make_unique<SyncGuard>([this] { return fileUsable(); });
    settings->installEventFilter(syncGuard.get());
    fileUsable();
}

SettingsUserDefaults::~SettingsUserDefaults() {
    if (settings && !fileUsable()) {
        // QSettings writes pending changes when it goes, with no way to stop it: never let it.
        (void)settings.release();
    }
}

// QSettings waits for its lock file without end where a pipe or a folder holds that name (a pipe
// blocks the read of the lock, a folder is never removed as stale), so the lock follows the
// file's own rule.
// A save reads the file again first when it changed on the disk, so its size is looked at each time.
bool SettingsUserDefaults::fileUsable() {
    switch (LocalFiles::look(path, largestFileBytes)) {
    case LocalFiles::Found::nothing:
    case LocalFiles::Found::regular:
        break;
    case LocalFiles::Found::tooLarge:
        refuseSaving(
            path, true,
            QStringLiteral("%1 has grown larger than %2 MiB: it is left as it is, unread, and settings are not "
                           "saved to it in this run")
                .arg(path)
                .arg(largestFileBytes >> 20));
        return false;
    case LocalFiles::Found::other:
        refuseSaving(path, false,
                     QStringLiteral("%1 is not a regular file: it is left as it is, and settings are not saved to "
                                    "it in this run")
                         .arg(path));
        return false;
    }
    switch (LocalFiles::look(lockPath, largestLockBytes)) {
    case LocalFiles::Found::nothing:
    case LocalFiles::Found::regular:
        return true;
    case LocalFiles::Found::tooLarge:
        refuseSaving(lockPath, true,
                     QStringLiteral("%1 is larger than %2 KiB, far more than a lock holds: it is left as it is, and "
                                    "settings are not saved while it is there")
                         .arg(lockPath)
                         .arg(largestLockBytes >> 10));
        return false;
    case LocalFiles::Found::other:
        refuseSaving(lockPath, false,
                     QStringLiteral("%1 is not a regular file: it is left as it is, and settings are not saved while "
                                    "it is there")
                         .arg(lockPath));
        return false;
    }
    return false;
}

void SettingsUserDefaults::refuseSaving(const QString& file, bool tooLarge, const QString& line) {
    if (!tellOnce(line)) {
        return;
    }
    if (saveRefused) {
        saveRefused(file, tooLarge);
    } else {
        refusedBeforeHandler.append({file, tooLarge});
    }
}

void SettingsUserDefaults::setSaveRefusedHandler(SaveRefused handler) {
    saveRefused = std::move(handler);
    if (saveRefused) {
        for (const auto& [file, tooLarge] : std::exchange(refusedBeforeHandler, {})) {
            saveRefused(file, tooLarge);
        }
    }
}

bool SettingsUserDefaults::tellOnce(const QString& line) {
    if (told.contains(line)) {
        return false;
    }
    told.insert(line);
    qWarning("Quillfen: %s", qUtf8Printable(line));
    if (tell) {
        tell(line);
    }
    return true;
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
