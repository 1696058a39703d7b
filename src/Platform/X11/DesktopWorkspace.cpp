#include "DesktopWorkspace.h"

#include "DesktopEntry.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString suffix = QStringLiteral(".desktop");

// Identifiers come from other programs (the pasteboard's source marker): only plain file names
// may reach the file system.
bool isPlainId(const QString& id) {
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0)) &&
           !id.startsWith(QLatin1Char('.'));
}

// A file in a subfolder has the id of its relative path with '/' turned into '-', so the id
// "org-example-App" may live at org-example-App.desktop, org/example-App.desktop, ...
std::optional<QString> findIn(const QString& dir, const QString& id) {
    const QString direct = dir + QLatin1Char('/') + id + suffix;
    if (QFileInfo(direct).isFile()) {
        return direct;
    }
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString sub = dir + QLatin1Char('/') + id.left(dash);
        if (QFileInfo(sub).isDir()) {
            if (auto found = findIn(sub, id.mid(dash + 1))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

struct Found {
    QString path;
    DesktopEntry entry;
};

std::optional<Found> locate(const QStringList& dirs, const QString& id) {
    if (!isPlainId(id)) {
        return std::nullopt;
    }
    for (const QString& dir : dirs) {
        if (auto path = findIn(dir, id)) {
            auto entry = DesktopEntry::read(*path);
            // A hidden entry deletes the application, also for the folders after it.
            if (!entry || entry->isTrue(QStringLiteral("Hidden"))) {
                return std::nullopt;
            }
            return Found{*path, std::move(*entry)};
        }
    }
    return std::nullopt;
}

} // namespace

DesktopWorkspace::DesktopWorkspace(QStringList applicationDirs, QObject* parent)
    : Workspace(parent), applicationDirs(std::move(applicationDirs)) {}

QStringList DesktopWorkspace::defaultApplicationDirs() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    QStringList dataDirs;
    const QStringList listed = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : listed) {
        if (QDir::isAbsolutePath(dir)) {
            dataDirs << dir;
        }
    }
    if (dataDirs.isEmpty()) {
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    QStringList dirs{dataHome + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs) {
        dirs << dir + QStringLiteral("/applications");
    }
    dirs.removeDuplicates();
    return dirs;
}

std::optional<QString> DesktopWorkspace::applicationPath(const QString& bundleID) const {
    const auto found = locate(applicationDirs, bundleID);
    return found ? std::optional(found->path) : std::nullopt;
}

std::optional<QString> DesktopWorkspace::applicationName(const QString& bundleID) const {
    const auto found = locate(applicationDirs, bundleID);
    if (!found) {
        return std::nullopt;
    }
    auto name = found->entry.localizedValue(QStringLiteral("Name"), QLocale());
    if (!name || name->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return name;
}

QIcon DesktopWorkspace::iconForFile(const QString& path) const {
    // As for any application, a generic icon when the entry names none that can be found.
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    const auto entry = DesktopEntry::read(path);
    const auto icon = entry ? entry->localizedValue(QStringLiteral("Icon"), QLocale()) : std::nullopt;
    if (!icon || icon->isEmpty()) {
        return generic;
    }
    if (QDir::isAbsolutePath(*icon)) {
        return QFileInfo(*icon).isFile() ? QIcon(*icon) : generic;
    }
    return QIcon::fromTheme(*icon, generic);
}
