#include "HistoryRetentionPreset.h"

#include "Localization.h"

#include <cmath>
#include <cstdlib>

namespace HistoryRetentionPresets {

namespace {

struct Row {
    int days;
    const char* title;
    const char* shortTitle;
};

constexpr Row rows[] = {
    {1, "1 Day", "1d"},    {7, "1 Week", "1w"},     {14, "2 Weeks", "2w"},  {21, "3 Weeks", "3w"},
    {30, "1 Month", "1m"}, {60, "2 Months", "2m"},  {90, "3 Months", "3m"}, {180, "6 Months", "6m"},
    {365, "1 Year", "1y"}, {0, "Forever", nullptr},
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

HistoryRetentionPreset nearestDays(int n) {
    // 64-bit distances: a day count near the ends of int must not overflow.
    const auto distance = [n](HistoryRetentionPreset p) { return std::llabs(qint64(days(p)) - qint64(n)); };
    HistoryRetentionPreset best = HistoryRetentionPreset::day;
    for (const HistoryRetentionPreset candidate : all()) {
        if (distance(candidate) < distance(best)) {
            best = candidate;
        }
    }
    return best;
}

HistoryRetentionPreset fromSliderIndex(double position) {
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
    return localized(QString::fromUtf8(row(preset).title));
}

QString shortTitle(HistoryRetentionPreset preset) {
    if (preset == HistoryRetentionPreset::forever_) {
        return QStringLiteral("∞");
    }
    return localized(QString::fromUtf8(row(preset).shortTitle));
}

} // namespace HistoryRetentionPresets
