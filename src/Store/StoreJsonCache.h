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
    struct Entry {
        ClipItem clip{ClipItem::Unset{}};
        QByteArray json;
        quint64 pass = 0;
    };

    // True only when `now` still shares every piece of text with `held`; holding `held` keeps those
    // pieces alive, so a shared piece cannot have been changed or reused since.
    static bool unchanged(const ClipItem& held, const ClipItem& now);

    std::mutex mutex;
    QHash<QUuid, Entry> entries;
    quint64 pass = 0;
};
