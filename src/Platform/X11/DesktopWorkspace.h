#pragma once

#include "Workspace.h"

#include <QStringList>

// Installed applications from the XDG application folders: an application's identifier is its
// desktop-file id, its name and icon come from its .desktop file.
class DesktopWorkspace : public Workspace {
    Q_OBJECT
public:
    // The folders in precedence order; by default those of the XDG base directories.
    explicit DesktopWorkspace(QStringList applicationDirs = defaultApplicationDirs(), QObject* parent = nullptr);

    std::optional<QString> applicationPath(const QString& bundleID) const override;
    std::optional<QString> applicationName(const QString& bundleID) const override;
    QIcon iconForFile(const QString& path) const override;

    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS with /applications.
    static QStringList defaultApplicationDirs();

private:
    QStringList applicationDirs;
};
