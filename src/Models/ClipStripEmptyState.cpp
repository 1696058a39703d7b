/*
 * Chooses what an empty strip says from two inputs, the search text and the filter. The search
 * text takes precedence in the sentence, while the filter alone decides on the button, so a search
 * under a filter shows both.
 */
#include "Models/ClipStripEmptyState.h"

#include "Language/Localization.h"

bool ClipStripEmptyState::isEmptyFilter(const ClipSearchFilter& filter) {
    return !filter.type && !filter.sourceBundleID && filter.date == ClipDateFilter::anyTime;
}

QString ClipStripEmptyState::noMatches(const QString& searchText) {
    // Filled in one pass, so a "%@" typed into the search stays as typed.
    const QString format = localized(QStringLiteral("No matches for “%@”"));
    const qsizetype at = format.indexOf(QStringLiteral("%@"));
    // The 2 is the length of "%@"; a translation lacking that placeholder is shown whole, without
    // the search text.
    return at < 0 ? format : format.left(at) + searchText + format.mid(at + 2);
}

ClipStripEmptyState ClipStripEmptyState::make(const QString& searchText, const ClipSearchFilter& filter) {
    const bool filtered = !isEmptyFilter(filter);
    ClipStripEmptyState state;
    state.symbol =
        searchText.isEmpty() && !filtered ? QStringLiteral("doc.on.clipboard") : QStringLiteral("magnifyingglass");
    if (!searchText.isEmpty()) {
        state.message = noMatches(searchText);
    } else if (!filtered) {
        state.message = localized(QStringLiteral("Nothing copied yet"));
    } else {
        state.message = localized(QStringLiteral("No clips match these filters."));
    }
    state.showsClearFilters = filtered;
    return state;
}
