#include "Platform/UnwaitedPool.h"

#include <QHash>
#include <QMutex>

namespace UnwaitedPool {

QThreadPool& named(const QString& name) {
    static QMutex mutex;
    static QHash<QString, QThreadPool*> pools;
    const QMutexLocker lock(&mutex);
    QThreadPool*& pool = pools[name];
    if (!pool) {
        // Deleting a pool waits for its work, so these stay until the process ends.
        pool = new QThreadPool;
        pool->setObjectName(name);
    }
    return *pool;
}

} // namespace UnwaitedPool
