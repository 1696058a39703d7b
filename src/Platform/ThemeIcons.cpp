/*
 * Finds an icon by name, first through Qt's own theme lookup and then by walking the installed
 * themes on disk. The walk takes the search paths in Qt's order and the themes in each by name,
 * and stops at the first theme that yields a file.
 */
#include "Platform/ThemeIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ThemeIcons {

namespace {

const QStringList suffixes{QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};

// The icon's files in one theme folder, each at the size its index gives its folder.
QIcon fromThemeFolder(const QDir& theme, const QString& name) {
    QSettings index(theme.filePath(QStringLiteral("index.theme")), QSettings::IniFormat);
    QIcon found;
    const QStringList folders = index.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    for (const QString& folder : folders) {
        for (const QString& suffix : suffixes) {
            const QString path = theme.filePath(folder + QLatin1Char('/') + name + suffix);
            if (QFileInfo(path).isFile()) {
                // For the folder "48x48/apps" this reads "48x48/apps/Size"; a missing or unusable
                // size counts as 0 and leaves the size unset.
                const int size = index.value(folder + QStringLiteral("/Size")).toInt();
                found.addFile(path, size > 0 ? QSize(size, size) : QSize());
                // One file per folder: the order of the suffixes makes PNG win over SVG, and SVG
                // over XPM.
                break;
            }
        }
    }
    return found;
}

} // namespace

QIcon icon(const QString& name) {
    if (name.isEmpty()) {
        return {};
    }
    if (QIcon themed = QIcon::fromTheme(name); !themed.isNull()) {
        return themed;
    }
    const QStringList tried{QIcon::themeName(), QIcon::fallbackThemeName()};
    for (const QString& base : QIcon::themeSearchPaths()) {
        const QDir themes(base);
        for (const QString& theme : themes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Qt has already searched these two themes, and a folder without an index lists no
            // icon folders to look in.
            if (tried.contains(theme) || !QFileInfo(themes.filePath(theme + QStringLiteral("/index.theme"))).isFile()) {
                continue;
            }
            if (QIcon found = fromThemeFolder(QDir(themes.filePath(theme)), name); !found.isNull()) {
                return found;
            }
        }
    }
    return {};
}

} // namespace ThemeIcons
