/*
 * Supplies the words and values for a model row and its menus, without any state. The label
 * functions turn a stored value into the short text on the row, while the choice functions pair
 * each menu title with the value to store. Context labels and choices share contextTitle(), so a
 * preset reads the same in both places.
 */
#include "Settings/Window/ModelRowMenus.h"

#include "Language/Localization.h"

namespace ModelRowMenus {

// There is no default case, so a compiler can warn when a provider is added without a title; a
// value outside the enum gives an empty string.
QString providerTitle(ModelProvider provider) {
    switch (provider) {
    case ModelProvider::compatible:
        return localized(QStringLiteral("Generic compatible API"));
    case ModelProvider::openAI:
        return QStringLiteral("OpenAI");
    case ModelProvider::deepSeek:
        return QStringLiteral("DeepSeek");
    case ModelProvider::qwen:
        return QStringLiteral("Qwen / DashScope");
    case ModelProvider::openRouter:
        return QStringLiteral("OpenRouter");
    case ModelProvider::ollama:
        return QStringLiteral("Ollama");
    }
    return {};
}

QList<qint64> contextBudgets() {
    QList<qint64> budgets;
    // Doubling from 8192 reaches 1048576 exactly, which gives eight budgets: 8K, 16K, 32K and so
    // on up to 1M.
    for (qint64 tokens = 8192; tokens <= 1048576; tokens *= 2) {
        budgets.append(tokens);
    }
    return budgets;
}

QString contextTitle(qint64 tokens) {
    // Tested first, because the general rule below would print this value as "1024K".
    if (tokens == 1048576) {
        return QStringLiteral("1M");
    }
    // The low ten bits are zero only for multiples of 1024. 32768 passes and becomes "32K"; 10000
    // leaves 784 and is printed as "10000".
    if (tokens & 1023) {
        return QString::number(tokens);
    }
    return QString::number(tokens >> 10) + QLatin1Char('K');
}

QString thinkingLabel(ThinkingMode mode) {
    switch (mode) {
    case ThinkingMode::enabled:
        return localized(QStringLiteral("On"));
    case ThinkingMode::disabled:
        return localized(QStringLiteral("Off"));
    case ThinkingMode::serviceDefault:
        break;
    }
    return localized(QStringLiteral("Default"));
}

QString effortLabel(ReasoningEffort effort) {
    return effort == ReasoningEffort::serviceDefault ? localized(QStringLiteral("Default"))
                                                     : ModelOptions::title(effort);
}

// Tests whether a number is present, not its size: a stored 0 reads "0K", not "Default".
QString contextLabel(std::optional<qint64> tokens) {
    return tokens ? contextTitle(*tokens) : localized(QStringLiteral("Default"));
}

QList<Choice<ThinkingMode>> thinkingChoices() {
    return {{localized(QStringLiteral("Service default")), ThinkingMode::serviceDefault},
            {localized(QStringLiteral("On")), ThinkingMode::enabled},
            {localized(QStringLiteral("Off")), ThinkingMode::disabled}};
}

QList<Choice<ReasoningEffort>> effortChoices() {
    QList<Choice<ReasoningEffort>> choices;
    for (const ReasoningEffort effort : ModelOptions::allEfforts()) {
        choices.append({ModelOptions::title(effort), effort});
    }
    return choices;
}

// The first choice holds nullopt, so picking it removes a stored budget.
QList<Choice<std::optional<qint64>>> contextChoices() {
    QList<Choice<std::optional<qint64>>> choices{{localized(QStringLiteral("Service default")), std::nullopt}};
    for (const qint64 tokens : contextBudgets()) {
        choices.append({contextTitle(tokens), tokens});
    }
    return choices;
}

} // namespace ModelRowMenus
