#pragma once

#include "Models/ClipSearchFilter.h"

#include <QString>

// What the clip strip shows when no clip gets through: a symbol, a sentence saying why, and the
// Clear Filters button while a filter is in force.
struct ClipStripEmptyState {
    QString symbol;
    QString message;
    bool showsClearFilters = false;

    bool operator==(const ClipStripEmptyState&) const = default;

    // No content type, no source application and any copy date.
    static bool isEmptyFilter(const ClipSearchFilter& filter);
    // The sentences are looked up in the interface language; the search text fills the quotes.
    // "No matches for “…”" with the search text as typed.
    static QString noMatches(const QString& searchText);
    static ClipStripEmptyState make(const QString& searchText, const ClipSearchFilter& filter);
};
