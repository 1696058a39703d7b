#include "Store/StoreJsonCache.h"

#include <QJsonDocument>

namespace {

template <typename T> bool sameData(const T& a, const T& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

template <typename T> bool sameData(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || sameData(*a, *b));
}

} // namespace

bool StoreJsonCache::unchanged(const ClipItem& held, const ClipItem& now) {
    return held.id == now.id && held.type == now.type &&
           held.createdAt.secondsSinceReferenceDate == now.createdAt.secondsSinceReferenceDate &&
           sameData(held.text, now.text) && sameData(held.rtfData, now.rtfData) &&
           sameData(held.htmlData, now.htmlData) && sameData(held.imageFileName, now.imageFileName) &&
           sameData(held.imageHash, now.imageHash) && sameData(held.ocrText, now.ocrText) &&
           sameData(held.fileURLs, now.fileURLs) && held.fileListCut == now.fileListCut &&
           sameData(held.colorHex, now.colorHex) && sameData(held.sourceBundleID, now.sourceBundleID) &&
           sameData(held.sourceAppName, now.sourceAppName) && sameData(held.customTitle, now.customTitle);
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
    // Copies share the bytes: the entries themselves may move while the table grows.
    QList<QByteArray> pieces;
    pieces.reserve(snapshot.history.size());
    qsizetype total = outer.size() + snapshot.history.size();
    for (const ClipItem& clip : snapshot.history) {
        Entry& entry = entries[clip.id];
        if (entry.json.isEmpty() || entry.pass == pass || !unchanged(entry.clip, clip)) {
            // A second clip with the same identifier takes the entry over: the bytes stay right, only slower.
            entry.clip = clip;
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
