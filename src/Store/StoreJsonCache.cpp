#include "Store/StoreJsonCache.h"

#include <QJsonDocument>

namespace {

template <typename T> size_t addShape(size_t seed, const T& data) {
    return qHashMulti(seed, quintptr(data.constData()), data.size());
}

template <typename T> size_t addShape(size_t seed, const std::optional<T>& data) {
    return data ? addShape(seed, *data) : qHashMulti(seed, quintptr(0), qsizetype(-1));
}

} // namespace

size_t StoreJsonCache::shape(const ClipItem& clip) {
    size_t seed = qHashMulti(0, clip.id, int(clip.type), clip.createdAt.secondsSinceReferenceDate, clip.fileListCut);
    for (const auto* text : {&clip.text, &clip.imageFileName, &clip.imageHash, &clip.ocrText, &clip.colorHex,
                             &clip.sourceBundleID, &clip.sourceAppName, &clip.customTitle}) {
        seed = addShape(seed, *text);
    }
    seed = addShape(addShape(seed, clip.rtfData), clip.htmlData);
    return addShape(seed, clip.fileURLs);
}

QByteArray StoreJsonCache::toJson(const ClipboardStore::Snapshot& snapshot) {
    // Everything but the history is small: serialised whole, with an empty history to fill in.
    ClipboardStore::Snapshot rest{
        {}, snapshot.pinboards, snapshot.retentionPrunedRecordNames, snapshot.cloudDeletedRecordNames};
    const QByteArray outer = rest.toJson();
    // Keys are written sorted, so the only names before it are inside arrays of strings, where a quote
    // is escaped: the first match is the key itself.
    const QByteArray emptyHistory = QByteArrayLiteral("\"history\":[]");
    const qsizetype at = outer.indexOf(emptyHistory);
    Q_ASSERT(at >= 0);
    const qsizetype split = at + emptyHistory.size() - 1;

    const std::lock_guard lock(mutex);
    ++pass;
    if (entries.capacity() < snapshot.history.size()) {
        entries.reserve(snapshot.history.size());
    }
    // Copies share the bytes: the entries themselves may move while the table grows.
    QList<QByteArray> pieces;
    pieces.reserve(snapshot.history.size());
    qsizetype total = outer.size() + snapshot.history.size();
    for (const ClipItem& clip : snapshot.history) {
        Entry& entry = entries[clip.id];
        const size_t now = shape(clip);
        if (entry.json.isEmpty() || entry.pass == pass || entry.revision != clip.revision || entry.shape != now) {
            // A second clip with the same identifier takes the entry over: the bytes stay right, only slower.
            entry.revision = clip.revision;
            entry.shape = now;
            entry.json = QJsonDocument(clip.toJson()).toJson(QJsonDocument::Compact);
            // Held until the clip changes: the writer's spare capacity would be half as much again.
            entry.json.squeeze();
        }
        entry.pass = pass;
        pieces.append(entry.json);
        total += entry.json.size();
    }
    if (entries.size() > snapshot.history.size()) {
        entries.removeIf([this](const auto& item) { return item.value().pass != pass; });
    }

    QByteArray data;
    data.reserve(total);
    data.append(outer.constData(), split);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            data.append(',');
        }
        data.append(pieces.at(i));
    }
    data.append(outer.constData() + split, outer.size() - split);
    return data;
}
