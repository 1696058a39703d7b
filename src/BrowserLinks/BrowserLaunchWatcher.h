#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class BrowserSessions;
class Workspace;

// Tells when a browser started or quit. Its profile lock appearing or going, or another
// application coming to the front or ending, is a hint; a burst of hints settles, then the
// browsers are looked at, and `changed()` comes only when one of them started or quit. This
// program's own windows coming to the front are no hint.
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
    QSet<QString> runningBrowsers() const;

    BrowserSessions* sessions;
    QFileSystemWatcher watcher;
    QTimer settle;
    QSet<QString> running;
};
