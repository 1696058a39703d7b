/*
 * Runs one task per browser on a pool with a single thread and posts each result to the event loop
 * of the context's thread. Every task carries its generation and shares ownership of the `live`
 * counter, so it can still compare the two after the queue itself is gone.
 */
#include "BrowserLinks/BrowserReadQueue.h"

#include "BrowserLinks/BrowserPageReader.h"
#include "Platform/PlatformServices.h"

#include <QPointer>

BrowserReadQueue::BrowserReadQueue(const QString& name) {
    pool->setMaxThreadCount(1);
    pool->setObjectName(name);
}

BrowserReadQueue::~BrowserReadQueue() {
    ++*live;
    pool->clear();
    // Nothing is queued any more, so an idle pool stays idle and deleting it waits for nothing.
    if (pool->activeThreadCount() == 0) {
        delete pool;
    }
}

void BrowserReadQueue::start(quint64 generation, Reader reader, QObject* context, Delivery deliver) {
    cancel(generation);
    if (!reader) {
        reader = platformReader();
    }
    const QPointer<QObject> weak(context);
    for (const LinkBrowser browser : LinkBrowsers::all()) {
        pool->start([weak, reader, deliver, browser, generation, live = live] {
            // Tested only before reading: a read already past this point still delivers, so the
            // receiver must compare generations itself.
            if (*live != generation) {
                return;
            }
            BrowserPageResult result = reader(browser);
            QMetaObject::invokeMethod(
                weak.data(),
                [weak, deliver, generation, result = std::move(result)] {
                    if (weak) {
                        deliver(generation, result);
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

void BrowserReadQueue::cancel(quint64 liveGeneration) {
    *live = liveGeneration;
    // Emptied after the number has changed, so a task that starts in between already sees the new
    // generation.
    pool->clear();
}

BrowserReadQueue::Reader BrowserReadQueue::platformReader() {
    return [sessions = Platform::services().browserSessions](LinkBrowser browser) {
        return BrowserPageReader::read(browser, *sessions);
    };
}
