/*
 * Keeps a list of rows in step with the store's visible clips and reports the differences to QML
 * as row changes. Store signals lead to refresh(), which brings the rows up to date, then the
 * selection flags, then the selected identifier and empty state. applyItems() gives old and new
 * rows comparable numbers, then removes, moves and inserts, in that order. `shown` is the answer
 * the rows came from and `shownKnown` whether it is still held; both must change together with the
 * rows. Scroll requests go out after the refresh, so their row numbers fit the current list.
 */
#include "UI/Strip/ClipStripModel.h"

#include "Language/Localization.h"
#include "Models/UuidText.h"
#include "Settings/Model/ClipColorTheme.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipStripScroll.h"

#include <QSet>
#include <algorithm>

namespace {

// Compares the shared buffer, not the clips, so it costs the same for any length. Equal lists in
// separate buffers count as different, which only leads to the slower comparison by identifier.
bool sameList(const QList<ClipItem>& a, const QList<ClipItem>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// Runs of consecutive entries for which `pick` holds.
template <typename Pick> qsizetype runsOf(qsizetype count, Pick pick) {
    // Counts the places where a run starts: entries 0, 1 and 4 make two runs.
    qsizetype runs = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (pick(i) && (i == 0 || !pick(i - 1))) {
            ++runs;
        }
    }
    return runs;
}

} // namespace

ClipStripModel::ClipStripModel(QObject* parent)
    : ClipStripModel(ClipboardStore::shared(), Settings::shared(), parent) {}

ClipStripModel::ClipStripModel(ClipboardStore& store, Settings& settings, QObject* parent)
    : QAbstractListModel(parent), store(&store), settings(&settings) {
    connectStore();
    connect(&settings, &Settings::clipColorThemeChanged, this, &ClipStripModel::cardSettingsChanged);
    connect(&settings, &Settings::clipColorAccentHexChanged, this, &ClipStripModel::cardSettingsChanged);
    connect(&settings, &Settings::quickPasteModifierChanged, this, &ClipStripModel::cardSettingsChanged);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &ClipStripModel::updateState);
    // Taken before any signal can arrive, so presented() reacts only to a token that differs from
    // this one.
    m_barPresentationToken = store.barPresentationToken();
    m_selectionIsDragging = store.selectionIsDragging();
    resetTo(store.visibleClips());
    updateState();
}

void ClipStripModel::connectStore() {
    ClipboardStore* source = store.data();
    for (const auto signal : {&ClipboardStore::historyChanged, &ClipboardStore::pinboardsChanged,
                              &ClipboardStore::sourceChanged, &ClipboardStore::searchQueryChanged,
                              &ClipboardStore::searchFilterChanged, &ClipboardStore::multiSelectedIDsChanged}) {
        connect(source, signal, this, &ClipStripModel::refresh);
    }
    // Not in the list above, because selectionMoved() refreshes by itself before it decides on
    // scrolling.
    connect(source, &ClipboardStore::selectedIDChanged, this, &ClipStripModel::selectionMoved);
    connect(source, &ClipboardStore::barPresentationTokenChanged, this, &ClipStripModel::presented);
    connect(source, &ClipboardStore::selectionIsDraggingChanged, this, [this] {
        if (store && m_selectionIsDragging != store->selectionIsDragging()) {
            m_selectionIsDragging = store->selectionIsDragging();
            Q_EMIT selectionIsDraggingChanged();
        }
    });
}

int ClipStripModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ClipStripModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows.at(index.row());
    switch (role) {
    case ClipIDRole:
        return UuidText::format(row.id);
    case IndexRole:
        // The position is itself data, so rows that merely shift need a dataChanged() too;
        // applyItems() sends it.
        return index.row();
    case SelectedRole:
        return row.selected;
    case RevisionRole:
        return row.revision;
    default:
        return {};
    }
}

QHash<int, QByteArray> ClipStripModel::roleNames() const {
    return {{ClipIDRole, "clipID"}, {IndexRole, "clipIndex"}, {SelectedRole, "selected"}, {RevisionRole, "revision"}};
}

QList<QUuid> ClipStripModel::ids() const {
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const Row& row : rows) {
        ids.append(row.id);
    }
    return ids;
}

int ClipStripModel::colorTheme() const {
    return settings ? ClipColorThemes::rawValue(settings->clipColorTheme()) : 0;
}

QString ClipStripModel::accentHex() const {
    return settings ? settings->clipColorAccentHex() : QString();
}

int ClipStripModel::quickPasteModifier() const {
    return settings ? settings->quickPasteModifier() : 0;
}

void ClipStripModel::setViewportWidth(double width) {
    if (m_viewportWidth == width) {
        return;
    }
    m_viewportWidth = width;
    Q_EMIT viewportWidthChanged();
}

void ClipStripModel::setCardFrames(const QVariantMap& frames) {
    if (m_cardFrames == frames) {
        return;
    }
    m_cardFrames = frames;
    frameByID.clear();
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        // A key that is no UUID parses to a null one and is skipped, as is a value that is no
        // rectangle; `m_cardFrames` still keeps both for QML.
        const QUuid id(it.key());
        if (!id.isNull() && it.value().canConvert<QRectF>()) {
            frameByID.insert(id, it.value().toRectF());
        }
    }
    Q_EMIT cardFramesChanged();
}

void ClipStripModel::clearFilters() {
    if (store) {
        store->setSearchFilter(ClipSearchFilter{});
    }
}

void ClipStripModel::setFollowing(bool on) {
    if (following == on) {
        return;
    }
    // Set before the refresh, which returns at once while the strip does not follow.
    following = on;
    if (on) {
        refresh();
    } else {
        // The rows stay as they are; only the answer behind them goes. With `shownKnown` off, the
        // next applyItems() matches rows by identifier and raises the revision of those it keeps.
        shown = VisibleClips();
        shownKnown = false;
    }
    Q_EMIT followingChanged();
}

void ClipStripModel::refresh() {
    if (!store || !following) {
        return;
    }
    // The count is announced last: emptyStateVisible shares that signal, so its readers find the
    // empty state already updated.
    const int before = count();
    applyItems(store->visibleClips());
    updateSelectionFlags();
    updateState();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

// Does not announce a changed count; refresh() compares the counts around the whole change.
void ClipStripModel::resetTo(const VisibleClips& next) {
    beginResetModel();
    rows.clear();
    rows.reserve(next.size());
    for (const ClipItem& item : next) {
        rows.append(Row{item.id, store && store->isSelected(item.id), 0});
    }
    shown = next;
    shownKnown = true;
    endResetModel();
}

void ClipStripModel::applyItems(const VisibleClips& next) {
    // The store hands out the answer it holds: the same answer has the same rows.
    if (shownKnown && next.isSameAs(shown)) {
        return;
    }
    // Every row gets a number: its row in the store's list when both answers come from the same
    // list (then no clip changed either), otherwise the old row of its identifier or a new number.
    const bool sameSource = shownKnown && sameList(shown.source(), next.source());
    QList<qsizetype> keys(rows.size());
    QList<qsizetype> nextKeys(next.size());
    qsizetype keyCount = 0;
    if (sameSource) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            keys[i] = shown.sourceRow(i);
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            nextKeys[i] = next.sourceRow(i);
        }
        keyCount = next.source().size();
    } else {
        // Old rows A, B, C and new rows C, D give keys 0, 1, 2 and next keys 2, 3. An old clip's
        // number is thus its old row, which the steps below rely on, and numbers from the old size
        // on mean new clips.
        QHash<QUuid, qsizetype> keyOf;
        keyOf.reserve(rows.size() + next.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            keys[i] = keyOf.size();
            keyOf.insert(rows.at(i).id, keys[i]);
        }
        // Taken before the new clips are added: a repeated old identifier leaves it below the
        // number of rows.
        const qsizetype oldKeys = keyOf.size();
        for (qsizetype i = 0; i < next.size(); ++i) {
            nextKeys[i] = keyOf.value(next.at(i).id, keyOf.size());
            keyOf.insert(next.at(i).id, nextKeys[i]);
        }
        // Repeated identifiers have no row difference to follow.
        if (oldKeys != rows.size()) {
            resetTo(next);
            return;
        }
        keyCount = keyOf.size();
    }
    std::vector<char> inOld(size_t(keyCount), 0);
    std::vector<char> inNext(size_t(keyCount), 0);
    for (const qsizetype key : std::as_const(keys)) {
        inOld[size_t(key)] = 1;
    }
    bool shared = false;
    bool repeated = false;
    for (const qsizetype key : std::as_const(nextKeys)) {
        repeated = repeated || inNext[size_t(key)];
        inNext[size_t(key)] = 1;
        shared = shared || inOld[size_t(key)];
    }
    // Lists with nothing in common are reset, but not when one of them is empty: that is a plain
    // insertion or removal.
    if (repeated || (!shared && !rows.isEmpty() && !next.isEmpty())) {
        resetTo(next);
        return;
    }
    // Rows past the head count as new, so the rest goes out and comes back in one piece each.
    qsizetype head = next.size();
    // Both tests read `keys`, `inNext` and `head` by reference, so their answers follow the
    // changes made to these below.
    const auto removed = [&](qsizetype i) { return !inNext[size_t(keys.at(i))]; };
    const auto fresh = [&](qsizetype n) { return n >= head || !inOld[size_t(nextKeys.at(n))]; };
    if (runsOf(rows.size(), removed) + runsOf(next.size(), fresh) > runLimit) {
        head = std::min<qsizetype>(head, headRows);
        for (qsizetype n = head; n < next.size(); ++n) {
            // A kept clip past the head loses its mark, so its old row is removed and it comes
            // back as a new one. With 100 new clips, rows 32 to 99 enter in one block. Numbers in
            // `next` are unique by now, so no clip in the head loses its mark.
            inNext[size_t(nextKeys.at(n))] = 0;
        }
    }

    // Removals, in runs from the end so earlier rows keep their numbers.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (!removed(i)) {
            continue;
        }
        qsizetype first = i;
        while (first > 0 && removed(first - 1)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(i));
        // `keys` shrinks along with `rows`, since removed() looks up a row's number by its
        // position. With rows 1, 2 and 5 to go, 5 leaves first, then 1 to 2 together.
        rows.remove(first, i - first + 1);
        keys.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }

    // The clips both lists hold, in their new order.
    QList<qsizetype> kept;
    for (qsizetype n = 0; n < next.size(); ++n) {
        if (!fresh(n)) {
            kept.append(nextKeys.at(n));
        }
    }
    // After the removals `keys` and `kept` hold the same numbers, perhaps in another order, as
    // moveKeptRows() needs. When it refuses, no row has moved, so the reset starts from a
    // consistent list.
    if (!moveKeptRows(keys, kept)) {
        resetTo(next);
        return;
    }
    // Insertions, in runs of new clips.
    for (qsizetype k = 0; k < next.size();) {
        if (!fresh(k)) {
            ++k;
            continue;
        }
        qsizetype last = k;
        while (last + 1 < next.size() && fresh(last + 1)) {
            ++last;
        }
        QList<Row> block;
        block.reserve(last - k + 1);
        for (qsizetype n = k; n <= last; ++n) {
            block.append(Row{next.at(n).id, store && store->isSelected(next.at(n).id), 0});
        }
        // Going forward, the rows before `k` already match `next`, so `k` is the right place to
        // insert as well as the place in `next`.
        beginInsertRows({}, int(k), int(last));
        rows = rows.first(k) + block + rows.sliced(k);
        endInsertRows();
        k = last + 1;
    }

    // From the first place where the order differs on, clips may stand at another position.
    qsizetype firstShifted = 0;
    // `shown` is still the old answer here. Old A, B, C and new A, C stop at 1, so only rows from
    // 1 on report a new position. When the old answer was let go, `shown` is empty and every row
    // reports.
    while (firstShifted < nextKeys.size() && firstShifted < shown.size() &&
           nextKeys.at(firstShifted) == (sameSource ? shown.sourceRow(firstShifted) : firstShifted)) {
        ++firstShifted;
    }
    if (firstShifted < rows.size()) {
        Q_EMIT dataChanged(index(int(firstShifted)), index(int(rows.size()) - 1), {IndexRole});
    }
    if (!shownKnown) {
        // What the rows showed is not known any more: every card reads its clip again.
        for (Row& row : rows) {
            ++row.revision;
        }
        if (!rows.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(int(rows.size()) - 1), {RevisionRole});
        }
    } else if (!sameSource) {
        // A kept clip's number is its old row there.
        for (qsizetype i = 0; i < head; ++i) {
            // Rows past the head were all inserted afresh, so only the head needs comparing; a
            // number beyond the old list is a new clip with nothing to compare.
            const qsizetype old = nextKeys.at(i);
            if (old < shown.size() && !(shown.at(old) == next.at(i))) {
                ++rows[i].revision;
                Q_EMIT dataChanged(index(int(i)), index(int(i)), {RevisionRole});
            }
        }
    }
    // Replaced last, because the steps above compare with the old answer.
    shown = next;
    shownKnown = true;
}

bool ClipStripModel::moveKeptRows(QList<qsizetype>& keys, const QList<qsizetype>& target) {
    // Plans the moves first, so a change that needs too many resets instead of half-moving.
    QList<qsizetype> current = keys;
    // Settles one position after the other by pulling the wanted clip forward: 0, 1, 2 to 2, 0, 1
    // takes one move, but to 1, 2, 0 takes two.
    QList<std::pair<int, int>> moves;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (current.at(i) == target.at(i)) {
            continue;
        }
        if (moves.size() == moveLimit) {
            return false;
        }
        // Positions before `i` are settled, so the search starts behind it and finds the number,
        // as both lists hold the same ones.
        const qsizetype from = current.indexOf(target.at(i), i + 1);
        moves.append({int(from), int(i)});
        current.move(from, i);
    }
    for (const auto& [from, to] : moves) {
        // Rows only move towards the front, so `to` is the destination Qt expects; a move towards
        // the end would need one more.
        beginMoveRows({}, from, from, {}, to);
        rows.move(from, to);
        endMoveRows();
    }
    keys = current;
    return true;
}

// Sends one range from the first to the last changed row: when the selection goes from row 2 to
// row 5, rows 2 to 5 are reported.
void ClipStripModel::updateSelectionFlags() {
    int first = -1;
    int last = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool selected = store && store->isSelected(rows.at(i).id);
        if (rows.at(i).selected != selected) {
            rows[i].selected = selected;
            first = first < 0 ? int(i) : first;
            last = int(i);
        }
    }
    if (first >= 0) {
        Q_EMIT dataChanged(index(first), index(last), {SelectedRole});
    }
}

// Also called directly when the language changes, so the empty state is made again even while the
// strip does not follow. Each signal is sent only for a value that differs.
void ClipStripModel::updateState() {
    if (!store) {
        return;
    }
    const std::optional<QUuid> selected = store->selectedID();
    const QString selectedText = selected ? UuidText::format(*selected) : QString();
    if (selectedText != m_selectedID) {
        m_selectedID = selectedText;
        Q_EMIT selectedIDChanged();
    }
    const ClipStripEmptyState state = ClipStripEmptyState::make(store->searchQuery(), store->searchFilter());
    if (!(state == m_emptyState)) {
        m_emptyState = state;
        Q_EMIT emptyStateChanged();
    }
}

void ClipStripModel::selectionMoved() {
    // First, so that the first, last and selected rows below come from the current list.
    refresh();
    if (!store || store->selectionIsDragging()) {
        return;
    }
    const std::optional<QUuid> id = store->selectedID();
    if (!id) {
        return;
    }
    const std::optional<QUuid> first = rows.isEmpty() ? std::nullopt : std::optional(rows.first().id);
    const std::optional<QUuid> last = rows.isEmpty() ? std::nullopt : std::optional(rows.last().id);
    switch (ClipStripScroll::scrollToSelected(*id, frameByID, m_viewportWidth, first, last)) {
    case ClipStripScroll::Action::none:
        break;
    case ClipStripScroll::Action::toStart:
        Q_EMIT scrollToStartRequested(true);
        break;
    case ClipStripScroll::Action::toEnd:
        Q_EMIT scrollToEndRequested();
        break;
    case ClipStripScroll::Action::toCard:
        // A selected clip that has no row in the strip asks for no scrolling.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == *id) {
                Q_EMIT scrollToCardRequested(int(i));
                break;
            }
        }
        break;
    }
}

void ClipStripModel::presented() {
    if (!store || store->barPresentationToken() == m_barPresentationToken) {
        return;
    }
    // Stored before following starts and the signals go out, so their receivers read the new
    // token.
    m_barPresentationToken = store->barPresentationToken();
    // The bar is about to show: its cards are current before it scrolls to the first.
    setFollowing(true);
    Q_EMIT barPresentationTokenChanged();
    Q_EMIT scrollToStartRequested(false);
}
