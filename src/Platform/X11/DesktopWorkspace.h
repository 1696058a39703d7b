#pragma once

#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSocketNotifier;

class ActiveWindowWatcher;
class ApplicationIndex;

// The XDG desktop: an application's identifier is its desktop-file id, its name and icon come
// from its .desktop file. Running applications are read from the window manager (EWMH) and
// /proc; waking comes from logind. Without an X connection no application is frontmost.
class DesktopWorkspace : public Workspace {
    Q_OBJECT
public:
    // The folders in precedence order; by default those of the XDG base directories.
    explicit DesktopWorkspace(QStringList applicationDirs = defaultApplicationDirs(), QObject* parent = nullptr);
    ~DesktopWorkspace() override;

    std::optional<QString> applicationPath(const QString& bundleID) const override;
    std::optional<QString> applicationName(const QString& bundleID) const override;
    QIcon iconForFile(const QString& path) const override;
    QList<InstalledApplication> installedApplications(const QLocale& locale) const override;

    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<RunningApplication> applicationOf(const PasteboardOwner& owner) const override;
    bool isRunning(qint64 pid) const override;
    bool activate(const RunningApplication& application) override;
    void showOnAllDesktops(QWindow* window) override;
    void setTransientFor(QWindow* window, QWindow* parent) override;

    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS with /applications.
    static QStringList defaultApplicationDirs();

    // Reports waking when logind on the bus says sleep has ended; the constructor listens on the
    // system bus.
    void listenForWake(const QDBusConnection& bus);

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    std::optional<RunningApplication> applicationOfWindow(quint32 window) const;
    void activeWindowChanged();
    void watch(qint64 pid);
    void ended(qint64 pid);
    void checkTerminated();

    QStringList applicationDirs;
    std::unique_ptr<ApplicationIndex> index;
    ActiveWindowWatcher* watcher = nullptr;
    // The application of the active window as last announced.
    std::optional<RunningApplication> lastActive;
    // Processes seen frontmost, watched until they end: each through a process descriptor that
    // becomes readable when it exits, so an idle program does not wake for them. Where the kernel
    // gives none, the process is looked up once a second instead.
    QHash<qint64, QSocketNotifier*> exitNotifiers;
    QSet<qint64> polledPids;
    QTimer terminationPoll;
};
