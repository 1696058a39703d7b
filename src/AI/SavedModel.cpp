/*
 * Converts one saved model to a JSON object and back, delegating the set-up to ModelConfiguration
 * and the identifier to UuidText.
 */
#include "AI/SavedModel.h"

#include "Models/UuidText.h"

QJsonObject SavedModel::toJson() const {
    return {{QLatin1String("id"), UuidText::format(id)},
            {QLatin1String("configuration"), configuration.toJson()},
            {QLatin1String("isEnabled"), isEnabled}};
}

std::optional<SavedModel> SavedModel::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue enabled = object.value(QLatin1String("isEnabled"));
    const QJsonValue configuration = object.value(QLatin1String("configuration"));
    // toObject() gives an empty object for a value of another kind, so the lookups above are
    // harmless and the kinds can be checked together here.
    if (!value.isObject() || !id.isString() || !enabled.isBool() || !configuration.isObject()) {
        return std::nullopt;
    }
    const std::optional<QUuid> uuid = UuidText::parse(id.toString());
    std::optional<ModelConfiguration> decoded = ModelConfiguration::fromJson(configuration);
    // A string that is no identifier fails the entry just as a bad configuration does.
    if (!uuid || !decoded) {
        return std::nullopt;
    }
    return SavedModel{*uuid, std::move(*decoded), enabled.toBool()};
}
