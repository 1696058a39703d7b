#pragma once

#include "Platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QSet>

// Installed and running applications that tests set up; counts the lookups made and records the
// activations asked for.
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
    // The applications added, by identifier; the locale plays no part.
    QList<InstalledApplication> installedApplications(const QLocale& locale) const override;

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    // The application set for the nearest of the owner's processes.
    std::optional<RunningApplication> applicationOf(const PasteboardOwner& owner) const override;
    bool isRunning(qint64 pid) const override { return runningPids.contains(pid); }
    // Recorded; while activationsSucceed, a running application then becomes frontmost.
    bool activate(const RunningApplication& application) override;
    // No window manager to ask.
    void showOnAllDesktops(QWindow*) override {}
    void setTransientFor(QWindow*, QWindow*) override {}

    // Makes the application frontmost and running; announces it when another process was frontmost.
    void bringToFront(const RunningApplication& application);
    // Clears the frontmost application as when no window is active.
    void clearFrontmost() { frontmost.reset(); }
    // Ends the process; it stops being frontmost and its end is announced.
    void terminate(qint64 pid);
    void wake() { Q_EMIT didWake(); }

    QHash<QString, Application> applications;
    mutable int pathLookups = 0;
    mutable int nameLookups = 0;
    mutable int iconLookups = 0;

    std::optional<RunningApplication> frontmost;
    // The applications of processes that may hold the pasteboard, by process.
    QHash<qint64, RunningApplication> processApplications;
    QSet<qint64> runningPids;
    QList<RunningApplication> activations;
    bool activationsSucceed = true;
};
