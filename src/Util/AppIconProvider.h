#pragma once

#include <QIcon>
#include <QString>
#include <optional>

class Workspace;

// Application icons by identifier, cached for the life of the process. Main thread only.
namespace AppIconProvider {

// Never an absent icon: the generic one when there is no identifier or no such application.
QIcon icon(const std::optional<QString>& bundleID);
// The same, asking the given workspace on a cache miss.
QIcon icon(const std::optional<QString>& bundleID, const Workspace& workspace);

// The icon theme's generic application icon, else an empty icon.
QIcon generic();
// How many identifiers the cache holds.
qsizetype cachedCount();

} // namespace AppIconProvider
