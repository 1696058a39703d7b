#pragma once

#include <QFuture>
#include <QList>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// Keeps every thread of a pool busy until released, so that work given to the pool meanwhile
// cannot have run, wherever the caller looks.
class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool) {
        for (int i = 0; i < pool.maxThreadCount(); ++i) {
            held.append(QtConcurrent::run(&pool, [this] { gate.acquire(); }));
        }
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() {
        gate.release(int(held.size()));
        for (auto& future : held) {
            future.waitForFinished();
        }
        held.clear();
    }

private:
    QSemaphore gate;
    QList<QFuture<void>> held;
};
