#pragma once

#include "AI/ModelConfiguration.h"

#include <QJsonObject>
#include <QUuid>
#include <optional>

// One chat model the user keeps, with its set-up and whether it may be chosen.
struct SavedModel {
    QUuid id;
    ModelConfiguration configuration;
    bool isEnabled = true;

    bool operator==(const SavedModel&) const = default;

    QJsonObject toJson() const;
    // Every key is required; a value of the wrong kind, also inside the configuration, fails.
    static std::optional<SavedModel> fromJson(const QJsonValue& value);
};
