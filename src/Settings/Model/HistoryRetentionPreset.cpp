/*
 * Maps slider positions to retention periods and their labels through one table. A preset's raw
 * value is at once its enum position, its slider position and its index into the table, so the
 * three must stay aligned. Day counts and labels are looked up by that index, while nearestDays()
 * searches the table's day counts to go back from a number to a preset.
 */
#include "Settings/Model/HistoryRetentionPreset.h"

#include "Language/Localization.h"

#include <cmath>
#include <cstdlib>

namespace HistoryRetentionPresets {

namespace {

struct Row {
    int days;
    QString title;
    QString shortTitle;
};

// Rows follow the order of the enum. The last has no short title because shortTitle() answers for
// it before reading the row.
const Row rows[] = {
    {1, LOCALIZABLE("1 Day"), LOCALIZABLE("1d")},     {7, LOCALIZABLE("1 Week"), LOCALIZABLE("1w")},
    {14, LOCALIZABLE("2 Weeks"), LOCALIZABLE("2w")},  {21, LOCALIZABLE("3 Weeks"), LOCALIZABLE("3w")},
    {30, LOCALIZABLE("1 Month"), LOCALIZABLE("1m")},  {60, LOCALIZABLE("2 Months"), LOCALIZABLE("2m")},
    {90, LOCALIZABLE("3 Months"), LOCALIZABLE("3m")}, {180, LOCALIZABLE("6 Months"), LOCALIZABLE("6m")},
    {365, LOCALIZABLE("1 Year"), LOCALIZABLE("1y")},  {0, LOCALIZABLE("Forever"), QString()},
};

const Row& row(HistoryRetentionPreset preset) {
    return rows[rawValue(preset)];
}

} // namespace

const QList<HistoryRetentionPreset>& all() {
    static const QList<HistoryRetentionPreset> cases = [] {
        QList<HistoryRetentionPreset> list;
        for (int i = 0; i < int(std::size(rows)); ++i) {
            list.append(static_cast<HistoryRetentionPreset>(i));
        }
        return list;
    }();
    return cases;
}

std::optional<HistoryRetentionPreset> fromRawValue(int value) {
    if (value < 0 || value >= all().size()) {
        return std::nullopt;
    }
    return static_cast<HistoryRetentionPreset>(value);
}

// For 10 days the distances to 1, 7 and 14 are 9, 3 and 4, so the week wins. Zero and negative
// counts land on forever, whose count is 0.
HistoryRetentionPreset nearestDays(int n) {
    // 64-bit distances: a day count near the ends of int must not overflow.
    const auto distance = [n](HistoryRetentionPreset p) { return std::llabs(qint64(days(p)) - qint64(n)); };
    HistoryRetentionPreset best = HistoryRetentionPreset::day;
    for (const HistoryRetentionPreset candidate : all()) {
        // Strictly less, so 45 days, equally far from 30 and 60, stays at one month.
        if (distance(candidate) < distance(best)) {
            best = candidate;
        }
    }
    return best;
}

HistoryRetentionPreset fromSliderIndex(double position) {
    // Clamping would let not-a-number through, and casting it to int is undefined. Otherwise 2.5
    // gives position 3, and 12 gives 9, forever.
    if (std::isnan(position)) {
        return HistoryRetentionPreset::day;
    }
    // std::round rounds halves away from zero; clamping first keeps huge values finite.
    const double clamped = std::clamp(std::round(position), 0.0, double(all().size() - 1));
    return static_cast<HistoryRetentionPreset>(int(clamped));
}

int days(HistoryRetentionPreset preset) {
    return row(preset).days;
}

QString title(HistoryRetentionPreset preset) {
    return localized(row(preset).title);
}

QString shortTitle(HistoryRetentionPreset preset) {
    if (preset == HistoryRetentionPreset::forever_) {
        return QStringLiteral("∞");
    }
    return localized(row(preset).shortTitle);
}

} // namespace HistoryRetentionPresets
