#pragma once

#include "Workspace.h"

#include <QHash>

// Installed applications that tests add; counts the lookups made.
class ScriptedWorkspace : public Workspace {
    Q_OBJECT
public:
    struct Application {
        QString path;
        QString name;
        QIcon icon;
    };

    using Workspace::Workspace;

    void addApplication(const QString& bundleID, Application application);

    std::optional<QString> applicationPath(const QString& bundleID) const override;
    std::optional<QString> applicationName(const QString& bundleID) const override;
    // The icon of the application added with that path; an empty icon for any other path.
    QIcon iconForFile(const QString& path) const override;

    QHash<QString, Application> applications;
    mutable int pathLookups = 0;
    mutable int nameLookups = 0;
    mutable int iconLookups = 0;
};
