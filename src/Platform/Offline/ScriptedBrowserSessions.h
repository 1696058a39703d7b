#pragma once

#include "Platform/BrowserSessions.h"

#include <QHash>
#include <QMutex>

// Browsers whose state tests set; a browser never set does not run. Safe to read from any thread.
class ScriptedBrowserSessions : public BrowserSessions {
public:
    void set(const QString& browser, const BrowserSessionRead& state) {
        const QMutexLocker lock(&mutex);
        states.insert(browser, state);
    }

    bool isRunning(const QString& browser) const override { return read(browser).running; }

    BrowserSessionRead read(const QString& browser) const override {
        const QMutexLocker lock(&mutex);
        return states.value(browser);
    }

private:
    mutable QMutex mutex;
    QHash<QString, BrowserSessionRead> states;
};
