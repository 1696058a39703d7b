/*
 * Lists the date filter's choices and converts them to and from raw names and to labels. The raw
 * names are fixed, while labels are looked up on each call and so follow a language switch.
 */
#include "Models/ClipDateFilter.h"

#include "Language/Localization.h"

const QList<ClipDateFilter>& allClipDateFilters() {
    static const QList<ClipDateFilter> all{ClipDateFilter::anyTime, ClipDateFilter::today, ClipDateFilter::last7Days,
                                           ClipDateFilter::last30Days};
    return all;
}

QString rawValue(ClipDateFilter filter) {
    switch (filter) {
    case ClipDateFilter::anyTime:
        return QStringLiteral("anyTime");
    case ClipDateFilter::today:
        return QStringLiteral("today");
    case ClipDateFilter::last7Days:
        return QStringLiteral("last7Days");
    case ClipDateFilter::last30Days:
        return QStringLiteral("last30Days");
    }
    return QStringLiteral("anyTime");
}

// Searches with rawValue(), so both directions share one spelling. A new enumerator must also join
// allClipDateFilters(), or its raw name is not recognised here. Matching is exact: "Today" gives
// none.
std::optional<ClipDateFilter> clipDateFilterFromRawValue(QStringView raw) {
    for (const ClipDateFilter filter : allClipDateFilters()) {
        if (raw == rawValue(filter)) {
            return filter;
        }
    }
    return std::nullopt;
}

QString label(ClipDateFilter filter) {
    switch (filter) {
    case ClipDateFilter::anyTime:
        return localized(QStringLiteral("Any Time"));
    case ClipDateFilter::today:
        return localized(QStringLiteral("Today"));
    case ClipDateFilter::last7Days:
        return localized(QStringLiteral("Last 7 Days"));
    case ClipDateFilter::last30Days:
        return localized(QStringLiteral("Last 30 Days"));
    }
    // Reached only by a value outside the enumerators.
    return {};
}
