#pragma once

#include <QList>
#include <QString>
#include <optional>

// The positions of the retention slider; the raw value is the slider position.
enum class HistoryRetentionPreset {
    day,
    week,
    twoWeeks,
    threeWeeks,
    month,
    twoMonths,
    threeMonths,
    sixMonths,
    year,
    forever_, // "forever" is a Qt macro
};

namespace HistoryRetentionPresets {

const QList<HistoryRetentionPreset>& all();
inline int rawValue(HistoryRetentionPreset preset) {
    return static_cast<int>(preset);
}
std::optional<HistoryRetentionPreset> fromRawValue(int rawValue);
// The preset whose day count is closest; ties keep the shorter preset, forever counts as 0 days.
HistoryRetentionPreset nearestDays(int days);
// Rounds half away from zero and clamps to the slider's range; a position that is not a number
// gives the first preset.
HistoryRetentionPreset fromSliderIndex(double position);

// The day count the preset stands for; 0 means forever.
int days(HistoryRetentionPreset preset);
QString title(HistoryRetentionPreset preset);
QString shortTitle(HistoryRetentionPreset preset);

} // namespace HistoryRetentionPresets
