/*
 * Builds sample applications and pages, and plays the browsers behind a BrowserReadQueue. The
 * reader counts a read as started, waits on the gate if one is set, counts it as done, and then
 * answers from the maps under the mutex. While the gate is closed, started runs ahead of reads,
 * which lets a test see that a read is being held.
 */
#pragma once

#include "BrowserLinks/BrowserReadQueue.h"
#include "Platform/RunningApplication.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QSemaphore>

inline RunningApplication app(qint64 pid, const QString& name) {
    RunningApplication a;
    a.pid = pid;
    a.name = name;
    return a;
}

inline BrowserPage page(LinkBrowser browser, int window, int tab, const QString& title, const QString& url) {
    return {QStringLiteral("%1:%2:%3").arg(LinkBrowsers::rawValue(browser)).arg(window).arg(tab), browser, title, url};
}

// Answers each browser with the pages set for it, or "not running"; can hold a read until released.
struct FakeBrowsers {
    QMutex mutex;
    QHash<LinkBrowser, QList<BrowserPage>> pages;
    QHash<LinkBrowser, int> codes;
    QSemaphore* gate = nullptr;
    QAtomicInt started = 0;
    QAtomicInt reads = 0;

    // The returned function captures this, so the object must outlive each copy of it.
    BrowserReadQueue::Reader reader() {
        return [this](LinkBrowser browser) {
            ++started;
            if (gate) {
                gate->acquire();
            }
            ++reads;
            const QMutexLocker lock(&mutex);
            BrowserPageResult r;
            r.browser = browser;
            if (pages.contains(browser)) {
                r.tabs = pages.value(browser);
            } else {
                r.errorMessage = QStringLiteral("not running");
                r.errorCode = codes.value(browser, -600);
            }
            return r;
        };
    }
};
