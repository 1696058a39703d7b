/*
 * Keeps the bar's selection as three linked values: one selected clip, an optional
 * multi-selection, and the anchor a range starts from. While the multi-selection is not empty it
 * decides what counts as selected; otherwise the single clip does. Toggling goes through
 * replaceSelection, which drops ids that are not visible, while extending builds a range between
 * the anchor and the target. When clips disappear, reconcileMultiSelection brings the three back
 * in line with what is visible.
 */
#include "Store/ClipboardStore.h"

#include <algorithm>

namespace {

// A multi-selection is empty or holds at least two clips.
QSet<QUuid> multiSelection(const QSet<QUuid>& ids) {
    // A set of one becomes empty, and m_selectedID alone then stands for that clip.
    return ids.size() >= 2 ? ids : QSet<QUuid>();
}

} // namespace

void ClipboardStore::setSelectedID(const std::optional<QUuid>& id) {
    if (m_selectedID == id) {
        return;
    }
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
}

// Does not check the two-clip rule itself: callers pass an empty set or the result of
// multiSelection.
void ClipboardStore::setMultiSelectedIDs(const QSet<QUuid>& ids) {
    if (m_multiSelectedIDs == ids) {
        return;
    }
    m_multiSelectedIDs = ids;
    Q_EMIT multiSelectedIDsChanged();
}

void ClipboardStore::setSelectionIsDragging(bool dragging) {
    if (m_selectionIsDragging == dragging) {
        return;
    }
    m_selectionIsDragging = dragging;
    Q_EMIT selectionIsDraggingChanged();
}

QSet<QUuid> ClipboardStore::effectiveSelectionIDs() const {
    if (!m_multiSelectedIDs.isEmpty()) {
        return m_multiSelectedIDs;
    }
    if (m_selectedID) {
        return {*m_selectedID};
    }
    return {};
}

QList<ClipItem> ClipboardStore::selectedVisibleItems() const {
    const QSet<QUuid> selection = effectiveSelectionIDs();
    return selection.isEmpty() ? QList<ClipItem>() : inVisibleOrder(visibleClips(), selection);
}

// Walks the visible clips rather than the set, because a QSet has no order; ids that are not
// visible drop out.
QList<ClipItem> ClipboardStore::inVisibleOrder(const VisibleClips& visible, const QSet<QUuid>& selection) {
    QList<ClipItem> ordered;
    for (const ClipItem& clip : visible) {
        if (selection.contains(clip.id)) {
            ordered.append(clip);
        }
    }
    return ordered;
}

// The selected id can outlast its clip's place in the bar, for instance when a search hides it;
// the result is then empty although m_selectedID is set.
std::optional<ClipItem> ClipboardStore::selectedItem() const {
    if (!m_selectedID) {
        return std::nullopt;
    }
    const VisibleClips visible = visibleClips();
    const qsizetype index = visible.indexOf(*m_selectedID);
    if (index < 0) {
        return std::nullopt;
    }
    return visible.at(index);
}

bool ClipboardStore::isSelected(const QUuid& id) const {
    if (!m_multiSelectedIDs.isEmpty()) {
        return m_multiSelectedIDs.contains(id);
    }
    return m_selectedID == id;
}

void ClipboardStore::selectFirst() {
    const VisibleClips visible = visibleClips();
    setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first().id));
    // One clip selected on its own is where the next Shift-click ranges from; a multi-selection
    // keeps its own anchor.
    if (m_multiSelectedIDs.isEmpty()) {
        setSelectionAnchorID(m_selectedID);
    }
}

// With A, B and C visible, the ids A, C and X select A and make A and C the multi-selection; C
// alone selects C and leaves the multi-selection empty.
void ClipboardStore::replaceSelection(const QSet<QUuid>& ids) {
    std::optional<QUuid> first;
    QSet<QUuid> chosen;
    for (const ClipItem& clip : visibleClips()) {
        if (ids.contains(clip.id)) {
            if (!first) {
                first = clip.id;
            }
            chosen.insert(clip.id);
        }
    }
    setSelectedID(first);
    setSelectionAnchorID(m_selectedID);
    setMultiSelectedIDs(multiSelection(chosen));
}

void ClipboardStore::toggleSelection(const QUuid& id) {
    if (!visibleClips().contains(id)) {
        return;
    }
    // Read now, because replaceSelection moves the anchor to the first chosen clip.
    const std::optional<QUuid> anchor = selectionAnchorID;
    QSet<QUuid> selection = effectiveSelectionIDs();
    const bool adding = !selection.contains(id);
    if (adding) {
        selection.insert(id);
    } else {
        selection.remove(id);
    }
    replaceSelection(selection);
    // replaceSelection selected the first chosen clip in bar order; a clip just added takes over
    // as the selected one.
    if (adding) {
        setSelectedID(id);
    }
    // The old anchor returns only while it is still part of the selection; if it was toggled off,
    // the one replaceSelection set stays.
    if (anchor && selection.contains(*anchor)) {
        setSelectionAnchorID(anchor);
    }
}

void ClipboardStore::extendSelection(const QUuid& id) {
    const VisibleClips visible = visibleClips();
    const qsizetype target = visible.indexOf(id);
    if (target < 0) {
        return;
    }
    const std::optional<QUuid> anchor = selectionAnchorID ? selectionAnchorID : m_selectedID;
    const qsizetype anchorIndex = anchor ? visible.indexOf(*anchor) : -1;
    // With no visible anchor there is nothing to range from, so this acts as a plain click on the
    // clip.
    if (anchorIndex < 0) {
        setSelectedID(id);
        setSelectionAnchorID(id);
        setMultiSelectedIDs({});
        return;
    }
    QSet<QUuid> range;
    // Works in both directions: anchor 2 and target 5 cover indexes 2 to 5, and a later target 0
    // covers 0 to 2.
    for (qsizetype i = std::min(anchorIndex, target); i <= std::max(anchorIndex, target); ++i) {
        range.insert(visible.at(i).id);
    }
    // Assigned once, so observers never see a one-clip multi-selection.
    setMultiSelectedIDs(multiSelection(range));
    setSelectedID(id);
    // The anchor stays put while the selected clip moves to the target, so the next extension
    // replaces this range instead of growing from its end.
    setSelectionAnchorID(anchor);
}

void ClipboardStore::moveSelection(int step) {
    setMultiSelectedIDs({});
    setSelectionAnchorID(m_selectedID);
    const VisibleClips visible = visibleClips();
    if (visible.isEmpty()) {
        return;
    }
    const qsizetype current = m_selectedID ? visible.indexOf(*m_selectedID) : -1;
    // Without a visible selected clip there is no position to step from, so the first clip is
    // taken whatever the step.
    if (current < 0) {
        setSelectedID(visible.first().id);
        return;
    }
    // In 64 bits: an index plus any int step cannot overflow.
    const qint64 wanted = qint64(current) + qint64(step);
    // Stops at the ends instead of wrapping: among 5 clips, index 3 plus a step of 4 gives 7 and
    // lands on 4. The upper bound relies on the list not being empty, checked above.
    const qsizetype position = qsizetype(std::clamp<qint64>(wanted, 0, qint64(visible.size()) - 1));
    setSelectedID(visible.at(position).id);
    setSelectionAnchorID(m_selectedID);
}

// Leaves a single selection alone, so trimHistory calls selectFirst itself when the selected clip
// was removed.
void ClipboardStore::reconcileMultiSelection() {
    if (m_multiSelectedIDs.isEmpty()) {
        return;
    }
    const VisibleClips visible = visibleClips();
    QSet<QUuid> visibleIDs;
    for (const ClipItem& clip : visible) {
        visibleIDs.insert(clip.id);
    }
    // Assigned once, so observers never see a one-clip multi-selection.
    setMultiSelectedIDs(multiSelection(m_multiSelectedIDs & visibleIDs));
    if (selectionAnchorID && !visibleIDs.contains(*selectionAnchorID)) {
        setSelectionAnchorID(m_selectedID);
    }
    if (m_selectedID && !visibleIDs.contains(*m_selectedID)) {
        // Any member will do; the first in bar order keeps the choice stable.
        std::optional<QUuid> replacement;
        for (const ClipItem& clip : visible) {
            if (m_multiSelectedIDs.contains(clip.id)) {
                replacement = clip.id;
                break;
            }
        }
        // When no member is found the first visible clip is taken, and an empty bar clears the
        // selection.
        if (!replacement && !visible.isEmpty()) {
            replacement = visible.first().id;
        }
        setSelectedID(replacement);
    }
}

void ClipboardStore::selectCapturedItemIfVisible(const ClipItem& item) {
    if (m_source.kind != BarSource::Kind::history) {
        return;
    }
    // A new capture does not break up a multi-selection the user has made.
    if (!m_multiSelectedIDs.isEmpty()) {
        return;
    }
    // During a search the new clip is not jumped to; the current selection stays if it is still
    // visible, otherwise the first result is selected.
    if (m_searchQuery.isEmpty() && visibleClips().contains(item.id)) {
        setSelectedID(item.id);
    } else if (!selectedItem()) {
        selectFirst();
    }
    setSelectionAnchorID(m_selectedID);
}
