#pragma once

#include "Store/ClipboardStore.h"

#include <QByteArray>
#include <atomic>

// Writes store documents straight from the clips, byte for byte what Snapshot::toJson() writes,
// without building JSON objects: fast enough that nothing has to be kept between saves, where a
// kept serialisation of every clip would cost as much memory as the file. Any thread.
class StoreJsonWriter {
public:
    QByteArray toJson(const ClipboardStore::Snapshot& snapshot);

private:
    // The last document's size: the next one is about as long, so it is written without growing.
    std::atomic<qsizetype> lastSize = 0;
};
