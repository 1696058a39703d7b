/*
 * Builds the part of a request body that depends on the generation options. Validation comes
 * first, and the branches rely on it: a budget and an effort never arrive together with thinking
 * enabled. Options left unset add no key, so a default configuration gives an empty object.
 */
#include "AI/ModelConfiguration.h"

#include <QJsonArray>

// Each provider names the output limit and the thinking switches its own way.
ModelResult<QJsonObject> ModelConfiguration::generationParameters() const {
    if (const auto error = validateGeneration()) {
        return *error;
    }
    QJsonObject keys;
    if (maxOutputTokens) {
        keys.insert(provider == ModelProvider::openAI ? QLatin1String("max_completion_tokens")
                                                      : QLatin1String("max_tokens"),
                    *maxOutputTokens);
    }
    const bool enabled = thinking == ThinkingMode::enabled;
    const bool effortChosen = reasoningEffort != ReasoningEffort::serviceDefault;
    const QString effort = ModelOptions::rawValue(reasoningEffort);
    // With thinking left to the service, nothing about it is sent, not even a chosen effort.
    if (thinking != ThinkingMode::serviceDefault) {
        switch (provider) {
        case ModelProvider::qwen:
            keys.insert(QLatin1String("enable_thinking"), enabled);
            // With thinking on, a budget of 2000 and an output limit of 4000, the body holds
            // max_tokens 4000, enable_thinking true and thinking_budget 2000.
            if (enabled && thinkingBudget) {
                keys.insert(QLatin1String("thinking_budget"), *thinkingBudget);
            } else if (enabled && effortChosen) {
                keys.insert(QLatin1String("reasoning_effort"), effort);
            }
            break;
        case ModelProvider::openRouter: {
            // The switch is sent even when false, since leaving it out would not turn thinking off
            // explicitly.
            QJsonObject reasoning{{QLatin1String("enabled"), enabled}};
            if (enabled && thinkingBudget) {
                reasoning.insert(QLatin1String("max_tokens"), *thinkingBudget);
            } else if (enabled && effortChosen) {
                reasoning.insert(QLatin1String("effort"), effort);
            }
            keys.insert(QLatin1String("reasoning"), reasoning);
            break;
        }
        case ModelProvider::deepSeek:
            keys.insert(
                QLatin1String("thinking"),
                QJsonObject{{QLatin1String("type"), enabled ? QLatin1String("enabled") : QLatin1String("disabled")}});
            // No budget is handled here because validation has already refused one for this
            // provider.
            if (enabled && effortChosen) {
                keys.insert(QLatin1String("reasoning_effort"), effort);
            }
            break;
        case ModelProvider::compatible:
        case ModelProvider::openAI:
        case ModelProvider::ollama:
            // These providers have no separate switch, so the effort carries it: off becomes
            // "none", and on without a chosen effort becomes "medium".
            keys.insert(QLatin1String("reasoning_effort"), !enabled       ? QStringLiteral("none")
                                                           : effortChosen ? effort
                                                                          : QStringLiteral("medium"));
            break;
        }
    }
    // Sampling values are dropped silently while thinking is enabled; a temperature of 0.7 is sent
    // only when it is disabled or left to the service.
    if (!enabled) {
        const auto putSampling = [&keys](const char* key, const std::optional<double>& value) {
            if (value) {
                keys.insert(QLatin1String(key), *value);
            }
        };
        putSampling("temperature", temperature);
        putSampling("top_p", topP);
        putSampling("presence_penalty", presencePenalty);
        putSampling("frequency_penalty", frequencyPenalty);
    }
    // Presence is tested, not the value, so a seed of 0 is sent.
    if (seed) {
        keys.insert(QLatin1String("seed"), *seed);
    }
    const QStringList pieces = stops();
    if (!pieces.isEmpty()) {
        keys.insert(QLatin1String("stop"), QJsonArray::fromStringList(pieces));
    }
    return keys;
}
