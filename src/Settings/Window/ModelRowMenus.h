#pragma once

#include "AI/ModelGenerationOptions.h"

#include <QList>
#include <QString>
#include <optional>

// The titles and presets of a model row: its provider line and the three quick menus (thinking
// mode, thinking effort, context budget). Texts are in the interface language.
namespace ModelRowMenus {

template <typename T> struct Choice {
    QString title;
    T value;
};

// Only the generic dialect has a localised title; the services' names are the same everywhere.
QString providerTitle(ModelProvider provider);

// 8K to 1M, each a power of two.
QList<qint64> contextBudgets();
// "1M" for 1048576 only; other multiples of 1024 as "<n/1024>K"; anything else in digits.
QString contextTitle(qint64 tokens);

// The menus' labels: "Default" where the service decides.
QString thinkingLabel(ThinkingMode mode);
QString effortLabel(ReasoningEffort effort);
QString contextLabel(std::optional<qint64> tokens);

QList<Choice<ThinkingMode>> thinkingChoices();
QList<Choice<ReasoningEffort>> effortChoices();
// "Service default" (no budget), then the table's budgets.
QList<Choice<std::optional<qint64>>> contextChoices();

} // namespace ModelRowMenus
