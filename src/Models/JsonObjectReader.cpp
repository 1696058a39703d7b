/*
 * Reads typed values out of a JSON object while keeping a sticky error state. Required reads pass
 * through required() and optional ones through optional(), both of which give nothing once failed
 * is set; the typed methods then test the kind and report through fail(). Since a neutral value
 * such as 0 or an empty string can also be real data, results mean something only after ok() has
 * been checked.
 */
#include "Models/JsonObjectReader.h"

#include "Models/UuidText.h"

#include <cmath>

JsonObjectReader::JsonObjectReader(const QJsonValue& value, QString where) : where(std::move(where)) {
    if (value.isObject()) {
        object = value.toObject();
    } else {
        failed = true;
        // The parameter of the same name has been moved from, so the text must come from the
        // member.
        firstError = QStringLiteral("%1: not an object").arg(this->where);
    }
}

void JsonObjectReader::fail(QLatin1String key, const QString& reason) {
    // Later failures are dropped, so the error names the first field that went wrong in the
    // caller's reading order.
    if (!failed) {
        failed = true;
        firstError = QStringLiteral("%1.%2: %3").arg(where, key, reason);
    }
}

void JsonObjectReader::failNested(const QString& error) {
    if (!failed) {
        failed = true;
        // Taken as it stands, without this object's name or a key, so the text must carry its own
        // path.
        firstError = error;
    }
}

std::optional<QJsonValue> JsonObjectReader::present(QLatin1String key) const {
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<QJsonValue> JsonObjectReader::required(QLatin1String key) {
    if (failed) {
        return std::nullopt;
    }
    auto value = present(key);
    if (!value) {
        fail(key, QStringLiteral("missing"));
    }
    return value;
}

std::optional<QJsonValue> JsonObjectReader::ofKind(std::optional<QJsonValue> value, QLatin1String key,
                                                   bool (QJsonValue::*isKind)() const, const QString& reason) {
    // An absent value passes through without a new error: required() has already reported it, and
    // for an optional key absence is allowed.
    if (value && !((*value).*isKind)()) {
        fail(key, reason);
        return std::nullopt;
    }
    return value;
}

QUuid JsonObjectReader::requiredUuid(QLatin1String key) {
    const auto value = required(key);
    if (!value) {
        return {};
    }
    const auto uuid = value->isString() ? UuidText::parse(value->toString()) : std::nullopt;
    if (!uuid) {
        fail(key, QStringLiteral("not a UUID string"));
        return {};
    }
    return *uuid;
}

QString JsonObjectReader::requiredString(QLatin1String key) {
    const auto value = ofKind(required(key), key, &QJsonValue::isString, QStringLiteral("not a string"));
    return value ? value->toString() : QString();
}

std::optional<QString> JsonObjectReader::optionalString(QLatin1String key) {
    const auto value = ofKind(optional(key), key, &QJsonValue::isString, QStringLiteral("not a string"));
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

QStringList JsonObjectReader::requiredStringArray(QLatin1String key) {
    const auto value = required(key);
    if (!value) {
        return {};
    }
    if (!value->isArray()) {
        fail(key, QStringLiteral("not an array"));
        return {};
    }
    const QJsonArray array = value->toArray();
    QStringList strings;
    strings.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isString()) {
            // The count of strings read so far is also the index of the bad element.
            fail(key, QStringLiteral("element %1 is not a string").arg(strings.size()));
            return {};
        }
        strings.append(element.toString());
    }
    return strings;
}

double JsonObjectReader::requiredNumber(QLatin1String key) {
    const auto value = required(key);
    if (!value) {
        return 0;
    }
    if (!value->isDouble() || !std::isfinite(value->toDouble())) {
        fail(key, QStringLiteral("not a number"));
        return 0;
    }
    return value->toDouble();
}

std::optional<bool> JsonObjectReader::optionalBool(QLatin1String key) {
    const auto value = ofKind(optional(key), key, &QJsonValue::isBool, QStringLiteral("not a Boolean"));
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

bool JsonObjectReader::extraFlag(QLatin1String key) const {
    // A missing key yields an undefined value, which differs from true, as do 1 and "true". The
    // failed state is not consulted here.
    return object.value(key) == QJsonValue(true);
}

std::optional<QByteArray> JsonObjectReader::optionalBase64(QLatin1String key) {
    const auto text = optionalString(key);
    if (!text) {
        return std::nullopt;
    }
    auto bytes = decodeBase64(*text);
    if (!bytes) {
        // Both absent and malformed text return nothing; only the recorded error tells them apart.
        fail(key, QStringLiteral("not Base64 text"));
    }
    return bytes;
}

QJsonArray JsonObjectReader::requiredArray(QLatin1String key) {
    const auto value = required(key);
    if (!value) {
        return {};
    }
    if (!value->isArray()) {
        fail(key, QStringLiteral("not an array"));
        return {};
    }
    return value->toArray();
}

std::optional<QByteArray> JsonObjectReader::decodeBase64(const QString& text) {
    // Padded Base64 comes in groups of four characters, so "QQ=" is refused here and "QQ==" gives
    // one byte. Empty text passes and gives empty bytes.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool inAlphabet =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        // Once padding has begun no data may follow, so "QQ=Q" is refused.
        if (!inAlphabet || padding > 0) {
            return std::nullopt;
        }
    }
    // A group of four holds at least two data characters, which rules out "Q===" and "====".
    if (padding > 2) {
        return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return std::nullopt;
    }
    return std::move(result.decoded);
}
