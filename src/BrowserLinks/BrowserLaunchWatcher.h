#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class BrowserSessions;
class Workspace;

// Tells when a browser may have started or quit: its profile lock appeared or went, or an
// application came to the front or ended. Bursts of such events give one `changed()`.
class BrowserLaunchWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMs = 250;

    // Null services: the platform's.
    explicit BrowserLaunchWatcher(QObject* parent = nullptr, BrowserSessions* sessions = nullptr,
                                  Workspace* workspace = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFolders();

    BrowserSessions* sessions;
    QFileSystemWatcher watcher;
    QTimer settle;
};
