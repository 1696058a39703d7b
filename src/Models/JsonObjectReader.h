#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// Reads the fields of one JSON object strictly: a required key that is missing or null, or any key
// whose value has the wrong form, is an error. The first error is kept and every later read
// returns a neutral value, so a decoder reads all fields and checks ok() once at the end.
// Error texts name keys and positions only, never values.
class JsonObjectReader {
public:
    // `where` names the object in error texts, e.g. "history[3]".
    JsonObjectReader(const QJsonValue& value, QString where);

    bool ok() const { return !failed; }
    QString error() const { return firstError; }

    QUuid requiredUuid(QLatin1String key);
    QString requiredString(QLatin1String key);
    std::optional<QString> optionalString(QLatin1String key);
    QStringList requiredStringArray(QLatin1String key);
    double requiredNumber(QLatin1String key);
    std::optional<bool> optionalBool(QLatin1String key);
    // A key of our own beside the record's fields, read as other keys are: whatever is not exactly true
    // is ignored, never an error.
    bool extraFlag(QLatin1String key) const;
    std::optional<QByteArray> optionalBase64(QLatin1String key);
    QJsonArray requiredArray(QLatin1String key);

    // Records an error for the key unless an earlier one is kept.
    void fail(QLatin1String key, const QString& reason);
    // Records an error that comes from reading a nested value.
    void failNested(const QString& error);

    // Standard Base64 with padding; anything else (white space, missing padding) is refused.
    static std::optional<QByteArray> decodeBase64(const QString& text);

private:
    // The value under the key, or nothing when it is missing or null.
    std::optional<QJsonValue> present(QLatin1String key) const;
    std::optional<QJsonValue> required(QLatin1String key);
    // Present values not of the kind `isKind` tests fail the reader with `reason`.
    std::optional<QJsonValue> ofKind(std::optional<QJsonValue> value, QLatin1String key,
                                     bool (QJsonValue::*isKind)() const, const QString& reason);
    std::optional<QJsonValue> optional(QLatin1String key) const { return failed ? std::nullopt : present(key); }

    QJsonObject object;
    QString where;
    QString firstError;
    bool failed = false;
};
