#pragma once

#include "Store/ClipboardStore.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>
#include <mutex>

// Writes store documents keeping each history clip's compact JSON until the clip changes, so one new
// clip costs one clip's serialisation rather than the whole history's. The bytes are those of
// Snapshot::toJson(). Any thread; calls are serialised.
class StoreJsonCache {
public:
    QByteArray toJson(const ClipboardStore::Snapshot& snapshot);

private:
    // A hash of the clip's scalars and where and how long each of its texts is, read from the clip
    // alone: any change that reallocates or resizes a text shows. With the revision it guards a path
    // that changed a clip without marking it.
    static size_t shape(const ClipItem& clip);

    // Only the bytes and what tells the clip they were made from: holding the clip itself would cost
    // a whole clip per clip.
    struct Entry {
        QByteArray json;
        quint64 revision = 0;
        size_t shape = 0;
        quint64 pass = 0;
    };

    std::mutex mutex;
    QHash<QUuid, Entry> entries;
    quint64 pass = 0;
};
