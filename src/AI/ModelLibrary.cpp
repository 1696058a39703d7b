/*
 * Keeps the list of saved models and the current choice consistent, and converts both to and from
 * JSON. Edits go through upsert(), select() and remove(); the two that can invalidate the choice
 * end in followActiveModel(), which repairs it. Loading first tries the strict fromJson(), then
 * salvages single entries, and turns to the legacy configuration only when nothing is stored.
 * Nothing here writes to the defaults, so a changed library has to be stored by its holder.
 */
#include "AI/ModelLibrary.h"

#include "Models/UuidText.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

std::optional<SavedModel> ModelLibrary::activeModel() const {
    const auto enabled = [](const SavedModel& model) { return model.isEnabled; };
    if (selectedID) {
        const auto chosen = std::find_if(models.cbegin(), models.cend(), [this](const SavedModel& model) {
            return model.isEnabled && model.id == *selectedID;
        });
        if (chosen != models.cend()) {
            return *chosen;
        }
    }
    // Reached without a choice, or with one that is disabled or missing; list order then decides.
    const auto first = std::find_if(models.cbegin(), models.cend(), enabled);
    return first == models.cend() ? std::nullopt : std::optional(*first);
}

QList<SavedModel> ModelLibrary::enabledModels() const {
    QList<SavedModel> enabled;
    std::copy_if(models.cbegin(), models.cend(), std::back_inserter(enabled),
                 [](const SavedModel& model) { return model.isEnabled; });
    return enabled;
}

// Makes the stored choice equal to what activeModel() returns. With A disabled, B enabled and A
// selected, the choice moves to B; with no enabled model it is cleared.
void ModelLibrary::followActiveModel() {
    const std::optional<SavedModel> active = activeModel();
    selectedID = active ? std::optional(active->id) : std::nullopt;
}

std::optional<ModelError> ModelLibrary::upsert(const SavedModel& model) {
    // Both checks come before any change, so a rejected model leaves the list and the choice
    // untouched.
    if (const auto error = model.configuration.endpoint().error()) {
        return error;
    }
    if (const auto error = model.configuration.validateGeneration()) {
        return error;
    }
    const auto existing =
        std::find_if(models.begin(), models.end(), [&model](const SavedModel& saved) { return saved.id == model.id; });
    // An existing identifier is looked up before the limit is tested: with 64 models saved, an
    // edit to one of them still succeeds, while a new one gets modelLimit.
    if (existing != models.end()) {
        *existing = model;
    } else if (models.size() >= maximumModels) {
        return ModelError::modelLimit;
    } else {
        models.append(model);
    }
    followActiveModel();
    return std::nullopt;
}

std::optional<ModelError> ModelLibrary::select(const QUuid& id) {
    const bool enabled = std::any_of(models.cbegin(), models.cend(),
                                     [&id](const SavedModel& model) { return model.isEnabled && model.id == id; });
    if (!enabled) {
        return ModelError::invalidConfiguration;
    }
    selectedID = id;
    return std::nullopt;
}

void ModelLibrary::remove(const QUuid& id) {
    models.removeIf([&id](const SavedModel& model) { return model.id == id; });
    followActiveModel();
}

ModelLibrary ModelLibrary::fromLegacy(const ModelConfiguration& configuration) {
    ModelLibrary library;
    if (configuration.endpoint().ok()) {
        const QUuid id = QUuid::createUuid();
        library.models.append(SavedModel{id, configuration, true});
        library.selectedID = id;
    }
    return library;
}

ModelLibrary::Stored ModelLibrary::read(const UserDefaults& defaults) {
    const std::optional<QByteArray> data = defaults.document(QString(defaultsKey));
    if (!data) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        if (std::optional<ModelLibrary> library = fromJson(document.object())) {
            return {Stored::Kind::decoded, std::move(*library)};
        }
    }
    // Reached on a JSON syntax error, a root that is not an object, or a failed strict decode.
    // After a syntax error the document is null, so the loop below finds no entries. If only the
    // second of three entries fails to decode, the first and third are kept in order.
    Stored stored{Stored::Kind::undecodable, {}};
    const QJsonObject object = document.object();
    for (const QJsonValue& entry : object.value(QLatin1String("models")).toArray()) {
        if (std::optional<SavedModel> model = SavedModel::fromJson(entry)) {
            stored.library.models.append(std::move(*model));
        }
    }
    // Not matched against the salvaged models: it may name an entry that was just skipped, in
    // which case activeModel() falls back to the first enabled one.
    stored.library.selectedID = UuidText::parse(object.value(QLatin1String("selectedID")).toString());
    return stored;
}

ModelLibrary ModelLibrary::load(const UserDefaults& defaults) {
    Stored stored = read(defaults);
    // Undecodable data does not lead to the legacy configuration, even when no model could be
    // salvaged from it.
    return stored.kind == Stored::Kind::absent ? fromLegacy(ModelConfiguration::load(defaults))
                                               : std::move(stored.library);
}

QJsonObject ModelLibrary::toJson() const {
    QJsonArray array;
    for (const SavedModel& model : models) {
        array.append(model.toJson());
    }
    QJsonObject object{{QLatin1String("models"), array}};
    // The key is left out when there is no choice, which fromJson() accepts as an empty one.
    if (selectedID) {
        object.insert(QLatin1String("selectedID"), UuidText::format(*selectedID));
    }
    return object;
}

// All or nothing: one bad entry fails the whole library, and read() relies on that to tell decoded
// from undecodable data.
std::optional<ModelLibrary> ModelLibrary::fromJson(const QJsonValue& value) {
    const QJsonValue models = value.toObject().value(QLatin1String("models"));
    const QJsonValue selected = value.toObject().value(QLatin1String("selectedID"));
    if (!models.isArray()) {
        return std::nullopt;
    }
    ModelLibrary library;
    for (const QJsonValue& entry : models.toArray()) {
        std::optional<SavedModel> model = SavedModel::fromJson(entry);
        if (!model) {
            return std::nullopt;
        }
        library.models.append(std::move(*model));
    }
    if (selected.isString()) {
        library.selectedID = UuidText::parse(selected.toString());
        if (!library.selectedID) {
            return std::nullopt;
        }
    } else if (!selected.isUndefined() && !selected.isNull()) {
        return std::nullopt;
    }
    return library;
}
