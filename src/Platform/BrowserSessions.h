#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One open tab as the browser keeps it: the address and title of its current history entry.
struct BrowserSessionTab {
    QString url;
    QString title;
    bool operator==(const BrowserSessionTab&) const = default;
};

struct BrowserSessionWindow {
    QList<BrowserSessionTab> tabs;
    bool operator==(const BrowserSessionWindow&) const = default;
};

// What one look at a browser found: whether it runs and, when it does, its windows in order.
struct BrowserSessionRead {
    bool running = false;
    QList<BrowserSessionWindow> windows;
    // Some of its session files could not be read; the windows hold what could.
    bool incomplete = false;
};

// Which browsers run and which pages they have open. Browsers are named by the raw values
// "chrome", "chromium" and "edge". Both calls may run on any thread and may touch the disk.
class BrowserSessions {
public:
    virtual ~BrowserSessions() = default;

    virtual bool isRunning(const QString& browser) const = 0;
    virtual BrowserSessionRead read(const QString& browser) const = 0;
    // Folders whose entries change when a browser starts or quits (its lock appears or goes), and
    // the folders they would be made in. Main thread.
    virtual QStringList watchedFolders() const { return {}; }
};
