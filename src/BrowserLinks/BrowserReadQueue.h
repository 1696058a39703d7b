#pragma once

#include "BrowserLinks/BrowserPage.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

// Reads the browsers one after another on a thread of its own, in their fixed order, and hands
// each result to the main thread. Reads of a series that was replaced or ended before they started
// are skipped; a read under way finishes on its own, nobody waits for it, and its owner drops the
// result by its generation.
class BrowserReadQueue {
public:
    using Reader = std::function<BrowserPageResult(LinkBrowser)>;
    using Delivery = std::function<void(quint64 generation, const BrowserPageResult& result)>;

    explicit BrowserReadQueue(const QString& name);
    // Skips what has not started; a read under way (a session file on a stalled disk) is not waited for.
    ~BrowserReadQueue();
    BrowserReadQueue(const BrowserReadQueue&) = delete;
    BrowserReadQueue& operator=(const BrowserReadQueue&) = delete;

    // Reads every browser for `generation`; `deliver` runs on `context`'s thread while it lives.
    void start(quint64 generation, Reader reader, QObject* context, Delivery deliver);
    // Reads not yet started are skipped unless they belong to `liveGeneration`.
    void cancel(quint64 liveGeneration);

    // Reads the platform's browser sessions.
    static Reader platformReader();

private:
    const std::shared_ptr<std::atomic<quint64>> live = std::make_shared<std::atomic<quint64>>(0);
    // Deleted with the queue when idle, else left to the read under way.
    QThreadPool* const pool = new QThreadPool;
};
