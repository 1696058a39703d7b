/*
 * Converts retention modes to and from their stored text; reading compares against rawValue() for
 * each listed mode, so both directions share one spelling.
 */
#include "Settings/Model/HistoryRetentionMode.h"

namespace HistoryRetentionModes {

const QList<HistoryRetentionMode>& all() {
    static const QList<HistoryRetentionMode> cases{HistoryRetentionMode::itemCount, HistoryRetentionMode::timeInterval};
    return cases;
}

QString rawValue(HistoryRetentionMode mode) {
    // Whatever is not timeInterval is written as itemCount.
    return mode == HistoryRetentionMode::timeInterval ? QStringLiteral("timeInterval") : QStringLiteral("itemCount");
}

std::optional<HistoryRetentionMode> fromRawValue(const QString& value) {
    for (const HistoryRetentionMode mode : all()) {
        if (rawValue(mode) == value) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace HistoryRetentionModes
