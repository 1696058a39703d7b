/*
 * Converts a store snapshot to one compact JSON object and back. Reading is all or nothing: bad
 * JSON, a missing list or one malformed part gives nullopt, so a caller never gets half a store.
 * The two record name sets are optional both ways, and an unset set stays distinct from an empty
 * one.
 */
#include "Store/ClipboardStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The store document alone, apart from the disk: the fuzz target links just this.

namespace {

const QLatin1String historyKey("history");
const QLatin1String pinboardsKey("pinboards");
const QLatin1String retentionPrunedKey("retentionPrunedRecordNames");
const QLatin1String cloudDeletedKey("cloudDeletedRecordNames");

// Sorted, so that an unchanged store writes the same bytes.
QJsonArray namesToJson(const QSet<QString>& names) {
    QStringList sorted(names.cbegin(), names.cend());
    sorted.sort();
    return QJsonArray::fromStringList(sorted);
}

// Absent or null reads as no set; anything but an array of strings fails the document.
bool namesFromJson(const QJsonObject& object, QLatin1String key, std::optional<QSet<QString>>& names) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        names.reset();
        return true;
    }
    if (!value.isArray()) {
        return false;
    }
    // Filled aside and moved out at the end, so a bad element leaves the caller's set as it was.
    // Repeated names collapse into one.
    QSet<QString> set;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString()) {
            return false;
        }
        set.insert(element.toString());
    }
    names = std::move(set);
    return true;
}

} // namespace

QByteArray ClipboardStore::Snapshot::toJson() const {
    QJsonObject object;
    object.insert(historyKey, ClipItem::listToJson(history));
    object.insert(pinboardsKey, Pinboard::listToJson(pinboards));
    // An unset set writes no key and reads back as unset; an empty one writes [] and reads back as
    // empty.
    if (retentionPrunedRecordNames) {
        object.insert(retentionPrunedKey, namesToJson(*retentionPrunedRecordNames));
    }
    if (cloudDeletedRecordNames) {
        object.insert(cloudDeletedKey, namesToJson(*cloudDeletedRecordNames));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ClipboardStore::Snapshot> ClipboardStore::Snapshot::fromJson(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue history = object.value(historyKey);
    const QJsonValue pinboards = object.value(pinboardsKey);
    // Both lists are required: a missing key gives an undefined value, which is no array, so
    // {"history":[]} alone is refused.
    if (!history.isArray() || !pinboards.isArray()) {
        return std::nullopt;
    }
    Snapshot snapshot;
    auto clips = ClipItem::listFromJson(history.toArray(), nullptr, historyKey);
    auto boards = Pinboard::listFromJson(pinboards.toArray(), nullptr, pinboardsKey);
    // The name sets are read straight into the local snapshot; if the second fails, the first is
    // dropped with it.
    if (!clips || !boards || !namesFromJson(object, retentionPrunedKey, snapshot.retentionPrunedRecordNames) ||
        !namesFromJson(object, cloudDeletedKey, snapshot.cloudDeletedRecordNames)) {
        return std::nullopt;
    }
    snapshot.history = std::move(*clips);
    snapshot.pinboards = std::move(*boards);
    return snapshot;
}
