// Temporary stand-ins for the Paste Bar members until their real implementation lands: the bar
// shows the whole history, selection is a plain assignment. Delete this file then.
#include "ClipboardStore.h"

// Like the other setters here, this stores the value without comparing or emitting, so listeners
// to the change signals hear nothing and the other selection members keep their values.
void ClipboardStore::setSource(const BarSource& source) {
    m_source = source;
}

void ClipboardStore::setSearchText(const QString& text) {
    m_searchText = text;
}

void ClipboardStore::setSearchFilter(const ClipSearchFilter& filter) {
    m_searchFilter = filter;
}

void ClipboardStore::setBarInputMode(BarInputMode mode) {
    m_barInputMode = mode;
}

void ClipboardStore::setBarPresentationToken(int token) {
    m_barPresentationToken = token;
}

void ClipboardStore::prepareForBarPresentation() {}

// Source, query and filter are not consulted, so this equals sourceItems().
QList<ClipItem> ClipboardStore::visibleItems() const {
    return m_history;
}

QList<ClipItem> ClipboardStore::sourceItems() const {
    return m_history;
}

QList<ClipSourceApp> ClipboardStore::searchSourceApps() const {
    return {};
}

void ClipboardStore::setSelectedID(const std::optional<QUuid>& id) {
    m_selectedID = id;
}

void ClipboardStore::setMultiSelectedIDs(const QSet<QUuid>& ids) {
    m_multiSelectedIDs = ids;
}

void ClipboardStore::setSelectionIsDragging(bool dragging) {
    m_selectionIsDragging = dragging;
}

// A multi-selection takes precedence: with A selected and {B, C} multi-selected the result is {B,
// C}. With no multi-selection it is {A}, and with nothing selected it is empty.
QSet<QUuid> ClipboardStore::effectiveSelectionIDs() const {
    if (!m_multiSelectedIDs.isEmpty()) {
        return m_multiSelectedIDs;
    }
    return m_selectedID ? QSet<QUuid>{*m_selectedID} : QSet<QUuid>{};
}

std::optional<ClipItem> ClipboardStore::selectedItem() const {
    return m_selectedID ? item(*m_selectedID) : std::nullopt;
}

// Goes through the effective set, so the clip in m_selectedID does not count as selected while a
// multi-selection leaves it out.
bool ClipboardStore::isSelected(const QUuid& id) const {
    return effectiveSelectionIDs().contains(id);
}

void ClipboardStore::selectFirst() {
    // first() needs a non-empty list, so an empty history clears the selection instead.
    m_selectedID = m_history.isEmpty() ? std::nullopt : std::optional(m_history.first().id);
}

void ClipboardStore::replaceSelection(const QSet<QUuid>& ids) {
    m_multiSelectedIDs = ids;
}

void ClipboardStore::toggleSelection(const QUuid& id) {
    m_selectedID = id;
}

void ClipboardStore::extendSelection(const QUuid& id) {
    m_selectedID = id;
}

void ClipboardStore::moveSelection(int step) {
    Q_UNUSED(step);
}

void ClipboardStore::reconcileMultiSelection() {}

void ClipboardStore::selectCapturedItemIfVisible(const ClipItem& item) {
    m_selectedID = item.id;
}
