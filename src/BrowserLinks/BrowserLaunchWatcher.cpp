/*
 * Gathers hints that a browser may have started or quit, waits for them to settle, then compares
 * the set of running browsers with the last one seen. Folder changes and application events only
 * start the timer; its timeout does the looking and emits changed(). Without browser sessions the
 * set stays empty and no folder is watched.
 */
#include "BrowserLinks/BrowserLaunchWatcher.h"

#include "BrowserLinks/LinkBrowser.h"
#include "Platform/BrowserSessions.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>

BrowserLaunchWatcher::BrowserLaunchWatcher(QObject* parent, BrowserSessions* sessions, Workspace* workspace)
    : QObject(parent), sessions(sessions ? sessions : Platform::services().browserSessions.get()) {
    // Each start() begins the wait anew, so hints at 0 and 200 ms lead to one look at 450 ms. A
    // browser that quits and returns before that look goes unreported.
    settle.setSingleShot(true);
    settle.setInterval(settleMs);
    connect(&settle, &QTimer::timeout, this, [this] {
        // A user-data folder made by a first start is watched from then on.
        watchFolders();
        QSet<QString> now = runningBrowsers();
        if (now != running) {
            running = std::move(now);
            Q_EMIT changed();
        }
    });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle, qOverload<>(&QTimer::start));
    if (!workspace) {
        workspace = Platform::services().workspace.get();
    }
    if (workspace) {
        connect(workspace, &Workspace::applicationActivated, this, [this](const RunningApplication& application) {
            if (application.pid != QCoreApplication::applicationPid()) {
                settle.start();
            }
        });
        connect(workspace, &Workspace::applicationTerminated, &settle, qOverload<>(&QTimer::start));
    }
    watchFolders();
    // The first set is taken without a signal: browsers already running count as known, not as
    // started.
    running = runningBrowsers();
}

QSet<QString> BrowserLaunchWatcher::runningBrowsers() const {
    QSet<QString> names;
    if (sessions) {
        for (const LinkBrowser browser : LinkBrowsers::all()) {
            const QString name = LinkBrowsers::rawValue(browser);
            if (sessions->isRunning(name)) {
                names.insert(name);
            }
        }
    }
    return names;
}

void BrowserLaunchWatcher::watchFolders() {
    if (!sessions) {
        return;
    }
    // Only existing folders not yet watched are added. QFileSystemWatcher drops a folder that is
    // deleted, so one that is made again is picked up here at a later look.
    QStringList missing;
    const QStringList watched = watcher.directories();
    for (const QString& folder : sessions->watchedFolders()) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir()) {
            missing.append(folder);
        }
    }
    if (!missing.isEmpty()) {
        watcher.addPaths(missing);
    }
}
