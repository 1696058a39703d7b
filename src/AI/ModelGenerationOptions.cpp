/*
 * Translates the option enums to fixed text names and back, and lists their cases. Each parser
 * searches the matching case list and compares rawValue() results, so a spelling is written down
 * once and serves both directions. A new enumerator therefore needs both a name and a place in its
 * list, or its stored form will not decode. The names are independent of the interface language;
 * title() gives the translated ones.
 */
#include "AI/ModelGenerationOptions.h"

#include "Language/Localization.h"

namespace ModelOptions {

namespace {

// The comparison is exact and case-sensitive: "openAI" finds its case, "openai" finds none.
template <typename Enum> std::optional<Enum> fromRaw(const QString& raw, const QList<Enum>& cases) {
    for (Enum value : cases) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

// These names are written into saved configurations. Changing one makes older data fail in
// ModelConfiguration::fromJson(), and load() then returns the defaults for every field.
QString rawValue(ModelProvider provider) {
    switch (provider) {
    case ModelProvider::compatible:
        return QStringLiteral("compatible");
    case ModelProvider::openAI:
        return QStringLiteral("openAI");
    case ModelProvider::deepSeek:
        return QStringLiteral("deepSeek");
    case ModelProvider::qwen:
        return QStringLiteral("qwen");
    case ModelProvider::openRouter:
        return QStringLiteral("openRouter");
    case ModelProvider::ollama:
        return QStringLiteral("ollama");
    }
    return {};
}

QString rawValue(ThinkingMode mode) {
    switch (mode) {
    case ThinkingMode::serviceDefault:
        // The stored name differs from the enumerator: "serviceDefault" would not be parsed.
        return QStringLiteral("default");
    case ThinkingMode::enabled:
        return QStringLiteral("enabled");
    case ThinkingMode::disabled:
        return QStringLiteral("disabled");
    }
    return {};
}

// Apart from "default", these names also go into request bodies, so they must stay the values the
// services accept.
QString rawValue(ReasoningEffort effort) {
    switch (effort) {
    case ReasoningEffort::serviceDefault:
        return QStringLiteral("default");
    case ReasoningEffort::minimal:
        return QStringLiteral("minimal");
    case ReasoningEffort::low:
        return QStringLiteral("low");
    case ReasoningEffort::medium:
        return QStringLiteral("medium");
    case ReasoningEffort::high:
        return QStringLiteral("high");
    case ReasoningEffort::xhigh:
        return QStringLiteral("xhigh");
    case ReasoningEffort::max:
        return QStringLiteral("max");
    }
    return {};
}

std::optional<ModelProvider> providerFromRaw(const QString& raw) {
    return fromRaw(raw, allProviders());
}

std::optional<ThinkingMode> thinkingFromRaw(const QString& raw) {
    return fromRaw(raw, allThinkingModes());
}

std::optional<ReasoningEffort> effortFromRaw(const QString& raw) {
    return fromRaw(raw, allEfforts());
}

QList<ModelProvider> allProviders() {
    return {ModelProvider::compatible, ModelProvider::openAI,     ModelProvider::deepSeek,
            ModelProvider::qwen,       ModelProvider::openRouter, ModelProvider::ollama};
}

QList<ThinkingMode> allThinkingModes() {
    return {ThinkingMode::serviceDefault, ThinkingMode::enabled, ThinkingMode::disabled};
}

// Listed from the service default through rising effort.
QList<ReasoningEffort> allEfforts() {
    return {ReasoningEffort::serviceDefault, ReasoningEffort::minimal, ReasoningEffort::low, ReasoningEffort::medium,
            ReasoningEffort::high,           ReasoningEffort::xhigh,   ReasoningEffort::max};
}

// Must agree with generationParameters(), whose branches for these two providers are the ones that
// write a budget; validateGeneration() refuses an enabled budget for the others.
bool supportsThinkingBudget(ModelProvider provider) {
    return provider == ModelProvider::qwen || provider == ModelProvider::openRouter;
}

// For display only: "xhigh" is shown as "Extra high", and the result must not be stored or parsed.
QString title(ReasoningEffort effort) {
    switch (effort) {
    case ReasoningEffort::serviceDefault:
        return localized(QStringLiteral("Service default"));
    case ReasoningEffort::minimal:
        return localized(QStringLiteral("Minimal"));
    case ReasoningEffort::low:
        return localized(QStringLiteral("Low"));
    case ReasoningEffort::medium:
        return localized(QStringLiteral("Medium"));
    case ReasoningEffort::high:
        return localized(QStringLiteral("High"));
    case ReasoningEffort::xhigh:
        return localized(QStringLiteral("Extra high"));
    case ReasoningEffort::max:
        return localized(QStringLiteral("Maximum"));
    }
    return {};
}

} // namespace ModelOptions
