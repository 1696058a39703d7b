#pragma once

#include "AI/SavedModel.h"

#include <QLatin1StringView>
#include <QList>

class UserDefaults;

// The saved models in the user's order and the one chosen for the next question.
struct ModelLibrary {
    static constexpr QLatin1StringView defaultsKey{"norvash.modelLibrary.v1"};
    static constexpr qsizetype maximumModels = 64;

    QList<SavedModel> models;
    // May name a disabled or missing model in stored data; activeModel() copes with that.
    std::optional<QUuid> selectedID;

    bool operator==(const ModelLibrary&) const = default;

    // The chosen model when it is enabled, else the first enabled one.
    std::optional<SavedModel> activeModel() const;
    QList<SavedModel> enabledModels() const;

    // Replaces the model of the same identifier in place, or adds it (at most 64); checks its
    // address and options first. The choice then follows activeModel().
    std::optional<ModelError> upsert(const SavedModel& model);
    // invalidConfiguration unless an enabled model has the identifier.
    std::optional<ModelError> select(const QUuid& id);
    // Keys in the keyring are left alone.
    void remove(const QUuid& id);

    // The stored library, else one made from the single configuration of earlier versions.
    static ModelLibrary load(const UserDefaults& defaults);
    // One enabled, chosen model when the configuration has a usable address and model name.
    static ModelLibrary fromLegacy(const ModelConfiguration& configuration);

    QJsonObject toJson() const;
    static std::optional<ModelLibrary> fromJson(const QJsonValue& value);

private:
    void followActiveModel();
};
