#include "Util/AppIconProvider.h"

#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Platform/ThemeIcons.h"
#include "Platform/Workspace.h"

#include <QHash>

namespace AppIconProvider {

namespace {

// Never emptied: an application installed or moved later keeps its first icon until restart.
QHash<QString, QIcon>& cache() {
    static QHash<QString, QIcon> icons;
    return icons;
}

} // namespace

QIcon generic() {
    static const QIcon icon = ThemeIcons::icon(QStringLiteral("application-x-executable"));
    return icon;
}

qsizetype cachedCount() {
    return cache().size();
}

QIcon icon(const std::optional<QString>& bundleID, const Workspace& workspace) {
    if (!bundleID) {
        return generic();
    }
    auto& icons = cache();
    const auto cached = icons.constFind(*bundleID);
    if (cached != icons.constEnd()) {
        return *cached;
    }
    const auto path = workspace.applicationPath(*bundleID);
    const QIcon found = path ? workspace.iconForFile(*path) : generic();
    icons.insert(*bundleID, found);
    return found;
}

QIcon icon(const std::optional<QString>& bundleID) {
    // Clips this program wrote (answers saved from Ask AI, joined pastes) carry its own identifier,
    // which no installed desktop entry needs to name.
    if (bundleID && Platform::services().infoDictionary &&
        *bundleID == Platform::services().infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString()) {
        static const QIcon own(QStringLiteral(":/resources/icons/QuillfenAppIcon.png"));
        return own;
    }
    const auto& workspace = Platform::services().workspace;
    if (!workspace) {
        return generic();
    }
    return icon(bundleID, *workspace);
}

} // namespace AppIconProvider
