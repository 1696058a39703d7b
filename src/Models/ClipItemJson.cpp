/*
 * Converts clips to JSON and back, one at a time or as lists. Writing leaves out optional fields
 * that are not set; reading passes each field through one JsonObjectReader, which gathers
 * failures, and looks at the verdict once at the end. Keys and value forms on the two sides must
 * stay in step, or clips that were written no longer read back. The revision is not written, so a
 * clip that is read gets a new one.
 */
#include "Models/ClipItem.h"

#include "Models/JsonObjectReader.h"
#include "Models/UuidText.h"

#include <QSet>

namespace {

// An unset value leaves its key out instead of writing null. An empty string is set and is
// written, so the two stay distinct in the document.
void putOptional(QJsonObject& object, QLatin1String key, const std::optional<QString>& value) {
    if (value) {
        object.insert(key, *value);
    }
}

void putOptional(QJsonObject& object, QLatin1String key, const std::optional<QByteArray>& value) {
    if (value) {
        // JSON strings cannot carry raw bytes, so the data goes in as Base64, which is plain
        // ASCII.
        object.insert(key, QString::fromLatin1(value->toBase64()));
    }
}

} // namespace

QJsonObject ClipItem::toJson() const {
    QJsonObject object;
    object.insert(QLatin1String("id"), UuidText::format(id));
    object.insert(QLatin1String("type"), rawValue(type));
    putOptional(object, QLatin1String("text"), text);
    putOptional(object, QLatin1String("rtfData"), rtfData);
    putOptional(object, QLatin1String("htmlData"), htmlData);
    putOptional(object, QLatin1String("imageFileName"), imageFileName);
    putOptional(object, QLatin1String("imageHash"), imageHash);
    putOptional(object, QLatin1String("ocrText"), ocrText);
    // Written for every kind, as an empty array when there are no files, because fromJson()
    // requires the key.
    object.insert(QLatin1String("fileURLs"), QJsonArray::fromStringList(fileURLs));
    // Only written when set, so older readers, which ignore it, see the same document.
    if (fileListCut) {
        object.insert(QLatin1String("fileListCut"), true);
    }
    putOptional(object, QLatin1String("colorHex"), colorHex);
    putOptional(object, QLatin1String("sourceBundleID"), sourceBundleID);
    putOptional(object, QLatin1String("sourceAppName"), sourceAppName);
    putOptional(object, QLatin1String("customTitle"), customTitle);
    object.insert(QLatin1String("createdAt"), createdAt.secondsSinceReferenceDate);
    return object;
}

std::optional<ClipItem> ClipItem::fromJson(const QJsonValue& value, QString* error, const QString& where) {
    JsonObjectReader reader(value, where);
    // Starts without a random identifier or the current time, since both are read from the
    // document below.
    ClipItem item{Unset{}};
    item.id = reader.requiredUuid(QLatin1String("id"));
    const QString typeText = reader.requiredString(QLatin1String("type"));
    // The type is judged only while nothing has failed, so a missing or malformed type is not also
    // reported as an unknown one.
    if (reader.ok()) {
        if (const auto type = clipTypeFromRawValue(typeText)) {
            item.type = *type;
        } else {
            reader.fail(QLatin1String("type"), QStringLiteral("not a clip type"));
        }
    }
    // Reading carries on after a failure; the half-filled item is discarded at the final check and
    // never reaches the caller.
    item.text = reader.optionalString(QLatin1String("text"));
    item.rtfData = reader.optionalBase64(QLatin1String("rtfData"));
    item.htmlData = reader.optionalBase64(QLatin1String("htmlData"));
    item.imageFileName = reader.optionalString(QLatin1String("imageFileName"));
    // A name that could reach outside the images folder is dropped rather than trusted.
    if (item.imageFileName && !isValidImageFileName(*item.imageFileName)) {
        item.imageFileName.reset();
    }
    item.imageHash = reader.optionalString(QLatin1String("imageHash"));
    item.ocrText = reader.optionalString(QLatin1String("ocrText"));
    item.fileURLs = reader.requiredStringArray(QLatin1String("fileURLs"));
    // toJson() omits this key unless the flag is set, so its absence is the usual case and not an
    // error.
    item.fileListCut = reader.extraFlag(QLatin1String("fileListCut"));
    item.colorHex = reader.optionalString(QLatin1String("colorHex"));
    item.sourceBundleID = reader.optionalString(QLatin1String("sourceBundleID"));
    item.sourceAppName = reader.optionalString(QLatin1String("sourceAppName"));
    item.customTitle = reader.optionalString(QLatin1String("customTitle"));
    // The same number that toJson() takes from secondsSinceReferenceDate, so no conversion is
    // needed.
    item.createdAt = TimePoint{reader.requiredNumber(QLatin1String("createdAt"))};
    // The error text is stored only if the caller passed somewhere to put it; the result is none
    // either way.
    if (!reader.ok()) {
        if (error) {
            *error = reader.error();
        }
        return std::nullopt;
    }
    return item;
}

QJsonArray ClipItem::listToJson(const QList<ClipItem>& items) {
    QJsonArray array;
    for (const ClipItem& item : items) {
        array.append(item.toJson());
    }
    return array;
}

std::optional<QList<ClipItem>> ClipItem::listFromJson(const QJsonArray& array, QString* error, const QString& where) {
    QList<ClipItem> items;
    items.reserve(array.size());
    // Most clips come from a handful of applications: their names are kept once, not per clip.
    QSet<QString> sources;
    // insert() returns the element already in the set when an equal one exists. Assigning it makes
    // the clip share that string's buffer, so 500 clips from one application hold one copy of its
    // name. The buffer outlives the set because QString counts its references.
    const auto shared = [&sources](std::optional<QString>& value) {
        if (value) {
            value = *sources.insert(*value);
        }
    };
    // With an error target, the fourth element of "items" is named "items[3]"; without one, no
    // such string is built.
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The clip's name only matters to a caller that reads the error.
        auto item = fromJson(array.at(i), error, error ? QStringLiteral("%1[%2]").arg(where).arg(i) : where);
        // The clips read so far are dropped, so a caller never gets a partial list.
        if (!item) {
            return std::nullopt;
        }
        // Done before the move below, which leaves the item's own strings unspecified.
        shared(item->sourceBundleID);
        shared(item->sourceAppName);
        items.append(std::move(*item));
    }
    return items;
}
