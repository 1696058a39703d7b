/*
 * Keeps the bar's inputs (source, search text, filter, input mode) and derives from them which
 * clips are shown. The setters ignore an equal value; otherwise they store it and emit, and those
 * that can change the shown clips also clear the multi-selection and move its anchor to the
 * selected clip. Reads pair sourceList() with a rule from visibilityRule() and hand both to the
 * search index. That index can be filled ahead of use: prepareSearchInBackground() builds a table
 * on a worker and adoptPreparedSearch() takes it over when the worker is done.
 */
#include "Models/UnicodeText.h"
#include "Store/ClipboardStore.h"

#include <QCollator>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <climits>

namespace {

// The window of the date filter in the user's calendar: [first, next), where first is the start of
// the day `offset` days before today and next the start of tomorrow. None when either boundary
// cannot be computed; then no clip passes.
struct DateWindow {
    TimePoint first;
    TimePoint next;
};

// anyTime gives none as well, so a caller must tell that case from a failed boundary itself, as
// visibilityRule() does with byDate.
std::optional<DateWindow> dateWindow(ClipDateFilter filter, const TimePoint& now) {
    int offset = 0;
    switch (filter) {
    case ClipDateFilter::anyTime:
        return std::nullopt;
    case ClipDateFilter::today:
        offset = 0;
        break;
    case ClipDateFilter::last7Days:
        // Today counts as one of the seven: on 10 March the window runs from the start of 4 March
        // up to the start of 11 March.
        offset = 6;
        break;
    case ClipDateFilter::last30Days:
        offset = 29;
        break;
    }
    // Days are counted on the local calendar date, not in steps of 24 hours, so the boundaries
    // stay right across a clock change.
    const QDate today = now.toDateTime().toLocalTime().date();
    const QDateTime first = today.addDays(-offset).startOfDay();
    const QDateTime next = today.addDays(1).startOfDay();
    if (!first.isValid() || !next.isValid()) {
        return std::nullopt;
    }
    return DateWindow{TimePoint::fromDateTime(first), TimePoint::fromDateTime(next)};
}

} // namespace

void ClipboardStore::setSource(const BarSource& source) {
    if (m_source == source) {
        return;
    }
    m_source = source;
    Q_EMIT sourceChanged();
    setMultiSelectedIDs({});
    setSelectionAnchorID(m_selectedID);
}

void ClipboardStore::setBarInputMode(BarInputMode mode) {
    if (m_barInputMode == mode) {
        return;
    }
    m_barInputMode = mode;
    Q_EMIT barInputModeChanged();
}

void ClipboardStore::setSearchText(const QString& text) {
    // The two halves can also be called apart, so that typing updates the text at once and the
    // filtering follows later.
    typeSearchText(text);
    applyTypedSearch();
}

void ClipboardStore::typeSearchText(const QString& text) {
    // Exact comparison: the text is kept as typed.
    if (m_searchText == text) {
        return;
    }
    // visibilityRule() reads m_searchQuery, so the visible clips stay the same until
    // applyTypedSearch() runs.
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

// Returns whether the query changed. With "a" applied, typing "ab" and going back to "a" before
// this call gives false and leaves the multi-selection alone.
bool ClipboardStore::applyTypedSearch() {
    if (m_searchQuery == m_searchText) {
        return false;
    }
    m_searchQuery = m_searchText;
    Q_EMIT searchQueryChanged();
    setMultiSelectedIDs({});
    setSelectionAnchorID(m_selectedID);
    return true;
}

void ClipboardStore::setSearchFilter(const ClipSearchFilter& filter) {
    if (m_searchFilter == filter) {
        return;
    }
    m_searchFilter = filter;
    Q_EMIT searchFilterChanged();
    setMultiSelectedIDs({});
    setSelectionAnchorID(m_selectedID);
    // Comes after the new filter is stored, so the replacement is chosen with that filter in
    // place.
    if (!selectedItem()) {
        selectFirst();
    }
}

void ClipboardStore::setBarPresentationToken(int token) {
    if (m_barPresentationToken == token) {
        return;
    }
    m_barPresentationToken = token;
    Q_EMIT barPresentationTokenChanged();
}

// The trim comes first so that selectFirst() cannot pick a clip that is about to be removed.
void ClipboardStore::prepareForBarPresentation() {
    // Every other change schedules its own save; only what the trim removes is new here.
    if (trimHistory()) {
        scheduleSave();
    }
    setMultiSelectedIDs({});
    // Each call must yield a different token, or the setter would drop it as equal and emit
    // nothing. Adding 1 to INT_MAX would be undefined behaviour, so the count goes on from
    // INT_MIN.
    setBarPresentationToken(m_barPresentationToken == INT_MAX ? INT_MIN : m_barPresentationToken + 1);
    selectFirst();
}

QList<ClipItem> ClipboardStore::sourceItems() const {
    return sourceList();
}

// Returns a reference to avoid a copy; it holds only until the history or the pinboards change. An
// unknown pinboard identifier gives the empty list.
const QList<ClipItem>& ClipboardStore::sourceList() const {
    // Static, so the returned reference outlives the call.
    static const QList<ClipItem> none;
    switch (m_source.kind) {
    case BarSource::Kind::history:
        return m_history;
    case BarSource::Kind::browser:
        return none;
    case BarSource::Kind::pinboard:
        for (const Pinboard& pinboard : m_pinboards) {
            if (pinboard.id == m_source.pinboardID) {
                return pinboard.items;
            }
        }
        return none;
    }
    return none;
}

ClipVisibilityRule ClipboardStore::visibilityRule() const {
    ClipVisibilityRule rule;
    rule.type = m_searchFilter.type;
    rule.sourceBundleID = m_searchFilter.sourceBundleID;
    // Kept apart from the window: byDate with no window means a date filter is on but has no
    // usable boundaries, which is not the same as no filter.
    rule.byDate = m_searchFilter.date != ClipDateFilter::anyTime;
    if (rule.byDate) {
        if (const auto window = dateWindow(m_searchFilter.date, now())) {
            rule.window = std::pair{window->first, window->next};
        }
    }
    // The applied query is used here, not the text still being typed.
    rule.query = ClipVisibilityRule::preparedQuery(m_searchQuery);
    return rule;
}

QList<ClipItem> ClipboardStore::visibleItems() const {
    return search.visibleList(sourceList(), visibilityRule());
}

VisibleClips ClipboardStore::visibleClips() const {
    return search.visible(sourceList(), visibilityRule());
}

void ClipboardStore::prepareSearchInBackground() {
    if (m_history.isEmpty() && m_pinboards.isEmpty()) {
        return;
    }
    // Collected on the calling thread. The lists are implicitly shared, so this is cheap and the
    // worker reads them as they were at this moment.
    QList<QList<ClipItem>> boards;
    for (const Pinboard& pinboard : std::as_const(m_pinboards)) {
        boards.append(pinboard.items);
    }
    // Connected before the future is set, so a quick finish is not missed. The unique connection
    // keeps repeated calls from running the slot several times per finish.
    connect(&searchWatcher, &QFutureWatcher<ClipSearchIndex::Table>::finished, this,
            &ClipboardStore::adoptPreparedSearch, Qt::UniqueConnection);
    searchPending = true;
    searchWatcher.setFuture(
        QtConcurrent::run([history = m_history, boards] { return ClipSearchIndex::prepare(history, boards); }));
}

void ClipboardStore::adoptPreparedSearch() {
    // Once a table has been taken the watcher holds an empty future, so a further call ends here
    // instead of taking a result twice.
    if (!searchWatcher.future().isValid() || !searchWatcher.isFinished()) {
        return;
    }
    // Taken out, with the future let go: a table still shared with it would be copied whole by the
    // first search, and both copies kept.
    QFuture<ClipSearchIndex::Table> done = searchWatcher.future();
    searchWatcher.setFuture(QFuture<ClipSearchIndex::Table>());
    // Harmless however late: a text whose clip changed meanwhile is remade when asked for.
    search.adopt(done.takeResult());
    searchPending = false;
}

QList<ClipSourceApp> ClipboardStore::searchSourceApps() const {
    // Keyed by the canonical form so equivalent spellings of one identifier make one entry.
    QHash<QString, ClipSourceApp> apps;
    // A hash has no order of its own; this one keeps first-seen order, which the stable sort
    // preserves among equal names.
    QStringList order;
    for (const ClipItem& clip : sourceList()) {
        if (!clip.sourceBundleID) {
            continue;
        }
        const QString& bundleID = *clip.sourceBundleID;
        const QString key = bundleID.normalized(QString::NormalizationForm_C);
        const QString candidate = clip.sourceAppName ? clip.sourceAppName->trimmed() : QString();
        auto entry = apps.find(key);
        if (entry == apps.end()) {
            apps.insert(key, ClipSourceApp{bundleID, candidate.isEmpty() ? bundleID : candidate});
            order.append(key);
        } else if (entry->name == entry->id && !candidate.isEmpty()) {
            // A name equal to the identifier marks an entry still without a real name. The first
            // non-blank name then stays: clips named "", "Notes" and "Notes 2" under one
            // identifier give "Notes".
            entry->name = candidate;
        }
    }

    QList<ClipSourceApp> result;
    result.reserve(order.size());
    for (const QString& key : std::as_const(order)) {
        result.append(apps.value(key));
    }
    QCollator collator{QLocale()};
    // Digits compare as numbers, so "App 2" comes before "App 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&collator](const ClipSourceApp& a, const ClipSourceApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}
