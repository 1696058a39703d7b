#pragma once

#include <QList>
#include <QString>
#include <optional>

// How the history is limited: by number of clips or by their age.
enum class HistoryRetentionMode { itemCount, timeInterval };

namespace HistoryRetentionModes {

const QList<HistoryRetentionMode>& all();
QString rawValue(HistoryRetentionMode mode);
// Exact, case-sensitive match of "itemCount" or "timeInterval".
std::optional<HistoryRetentionMode> fromRawValue(const QString& rawValue);

} // namespace HistoryRetentionModes
