/*
 * Compares pinboards and moves them to and from JSON, leaving the clips inside to ClipItem.
 * Reading runs the fields through one JsonObjectReader, which keeps the first error, and a single
 * check at the end decides whether the pinboard is returned. Lists are all or nothing: one bad
 * pinboard discards the rest.
 */
#include "Models/Pinboard.h"

#include "Models/JsonObjectReader.h"
#include "Models/UnicodeText.h"
#include "Models/UuidText.h"

bool Pinboard::operator==(const Pinboard& other) const {
    // Name and colour compare by canonical equivalence, so composed and decomposed accents count
    // as equal.
    return id == other.id && UnicodeText::equal(name, other.name) && UnicodeText::equal(colorHex, other.colorHex) &&
           items == other.items && isCloudPlaceholder == other.isCloudPlaceholder;
}

QJsonObject Pinboard::toJson() const {
    QJsonObject object;
    object.insert(QLatin1String("id"), UuidText::format(id));
    object.insert(QLatin1String("name"), name);
    object.insert(QLatin1String("colorHex"), colorHex);
    object.insert(QLatin1String("items"), ClipItem::listToJson(items));
    // An absent flag writes no key, so absent and false stay distinct after a round trip.
    if (isCloudPlaceholder) {
        object.insert(QLatin1String("isCloudPlaceholder"), *isCloudPlaceholder);
    }
    return object;
}

std::optional<Pinboard> Pinboard::fromJson(const QJsonValue& value, QString* error, const QString& where) {
    JsonObjectReader reader(value, where);
    Pinboard pinboard;
    pinboard.id = reader.requiredUuid(QLatin1String("id"));
    pinboard.name = reader.requiredString(QLatin1String("name"));
    pinboard.colorHex = reader.requiredString(QLatin1String("colorHex"));
    const QJsonArray items = reader.requiredArray(QLatin1String("items"));
    // After an earlier error the result is discarded anyway, so the clips are not decoded.
    if (reader.ok()) {
        QString itemsError;
        if (auto clips = ClipItem::listFromJson(items, &itemsError, where + QStringLiteral(".items"))) {
            pinboard.items = std::move(*clips);
        } else {
            reader.failNested(itemsError);
        }
    }
    pinboard.isCloudPlaceholder = reader.optionalBool(QLatin1String("isCloudPlaceholder"));
    if (!reader.ok()) {
        if (error) {
            *error = reader.error();
        }
        return std::nullopt;
    }
    return pinboard;
}

QJsonArray Pinboard::listToJson(const QList<Pinboard>& pinboards) {
    QJsonArray array;
    for (const Pinboard& pinboard : pinboards) {
        array.append(pinboard.toJson());
    }
    return array;
}

std::optional<QList<Pinboard>> Pinboard::listFromJson(const QJsonArray& array, QString* error, const QString& where) {
    QList<Pinboard> pinboards;
    pinboards.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index goes into the path, so the third pinboard is named "pinboards[2]" under the
        // default `where`.
        auto pinboard = fromJson(array.at(i), error, QStringLiteral("%1[%2]").arg(where).arg(i));
        if (!pinboard) {
            return std::nullopt;
        }
        pinboards.append(std::move(*pinboard));
    }
    return pinboards;
}
