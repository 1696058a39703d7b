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

    // What the defaults hold under defaultsKey.
    struct Stored;
    static Stored read(const UserDefaults& defaults);
    // The stored library (of one that does not decode, what of it does), else, when nothing is
    // stored, one made from the single configuration of earlier versions.
    static ModelLibrary load(const UserDefaults& defaults);
    // One enabled, chosen model when the configuration has a usable address and model name.
    static ModelLibrary fromLegacy(const ModelConfiguration& configuration);

    QJsonObject toJson() const;
    static std::optional<ModelLibrary> fromJson(const QJsonValue& value);

private:
    void followActiveModel();
};

struct ModelLibrary::Stored {
    enum class Kind { absent, decoded, undecodable };
    Kind kind = Kind::absent;
    // A library that decodes; of one that does not, the models in it that decode each on its own,
    // in order, with its choice when that reads (a later version may add a provider).
    ModelLibrary library;
};
