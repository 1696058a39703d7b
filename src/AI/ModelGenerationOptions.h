#pragma once

#include <QList>
#include <QString>
#include <optional>

// The request dialect a service speaks: which keys carry the output limit and the thinking options.
enum class ModelProvider { compatible, openAI, deepSeek, qwen, openRouter, ollama };

enum class ThinkingMode { serviceDefault, enabled, disabled };

enum class ReasoningEffort { serviceDefault, minimal, low, medium, high, xhigh, max };

// Raw values are the stored and wire forms; a raw value outside the table makes no case.
namespace ModelOptions {

QString rawValue(ModelProvider provider);
QString rawValue(ThinkingMode mode);
QString rawValue(ReasoningEffort effort);
std::optional<ModelProvider> providerFromRaw(const QString& raw);
std::optional<ThinkingMode> thinkingFromRaw(const QString& raw);
std::optional<ReasoningEffort> effortFromRaw(const QString& raw);

QList<ModelProvider> allProviders();
QList<ThinkingMode> allThinkingModes();
QList<ReasoningEffort> allEfforts();

// Only these providers' requests can carry a thinking token budget.
bool supportsThinkingBudget(ModelProvider provider);
// The effort's name in the interface language.
QString title(ReasoningEffort effort);

} // namespace ModelOptions
