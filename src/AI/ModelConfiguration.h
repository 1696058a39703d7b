#pragma once

#include "AI/ModelError.h"
#include "AI/ModelGenerationOptions.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class UserDefaults;

// The complete set-up of one chat model. Optional values left empty are not sent, so the
// service's own defaults apply.
struct ModelConfiguration {
    // The single configuration of earlier versions, and since then the active model's.
    static constexpr QLatin1StringView defaultsKey{"norvash.modelConfiguration.v1"};

    // As typed, without the "chat/completions" that endpoint() appends.
    QString baseURL;
    QString model;
    bool supportsImages = false;
    ModelProvider provider = ModelProvider::compatible;
    ThinkingMode thinking = ThinkingMode::serviceDefault;
    ReasoningEffort reasoningEffort = ReasoningEffort::serviceDefault;
    std::optional<qint64> thinkingBudget;
    std::optional<qint64> maxOutputTokens;
    // A local budget in estimated tokens; the service's own limit is unaffected.
    std::optional<qint64> contextTokens;
    // How many previous turns are sent; none means all.
    std::optional<qint64> historyTurns;
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<double> presencePenalty;
    std::optional<double> frequencyPenalty;
    std::optional<qint64> seed;
    // One per line.
    QString stopSequences;
    // Appended to the fixed system text of every request.
    QString systemPrompt;
    qint64 timeoutSeconds = 180;

    bool operator==(const ModelConfiguration&) const = default;

    // The stop sequences, split at every kind of line break, empty pieces dropped, not trimmed.
    QStringList stops() const;
    // The chat-completions address, or invalidConfiguration for a blank model name or an address
    // that is not HTTPS (plain HTTP only to this machine) or carries credentials, a query or a fragment.
    ModelResult<QUrl> endpoint() const;
    // invalidParameters for an option out of range or a refused combination; contextExceeded for an
    // output limit not below the context budget.
    std::optional<ModelError> validateGeneration() const;
    // The provider's generation keys of the request body, after validateGeneration().
    ModelResult<QJsonObject> generationParameters() const;

    QJsonObject toJson() const;
    // Every key is optional; a present value of the wrong kind fails the whole decoding.
    static std::optional<ModelConfiguration> fromJson(const QJsonValue& value);

    void save(UserDefaults& defaults) const;
    // The stored configuration, or the default one when none is stored or it does not decode.
    static ModelConfiguration load(const UserDefaults& defaults);
};
