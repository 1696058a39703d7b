/*
 * Removes clips from the history or a pinboard, keeps them for a limited time and puts them back
 * on undo. A deletion is stored as placements, which hold the clip and where it stood; the undo
 * stack owns them until they are undone, expire or are forgotten. Image files are given up only
 * once a clip can no longer come back. A single timer, armed for the oldest deletion, drives the
 * expiry. Paths that change a list also bring the cloud deletion names and the selection into
 * line, then schedule a save.
 */
#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Settings/Model/Settings.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QList<QUuid> idsOf(const QList<ClipItem>& items) {
    QList<QUuid> ids;
    ids.reserve(items.size());
    for (const ClipItem& clip : items) {
        ids.append(clip.id);
    }
    return ids;
}

QList<ClipItem> withoutIDs(const QList<ClipItem>& items, const QSet<QUuid>& ids) {
    QList<ClipItem> kept;
    kept.reserve(items.size());
    for (const ClipItem& clip : items) {
        if (!ids.contains(clip.id)) {
            kept.append(clip);
        }
    }
    return kept;
}

} // namespace

// Must run on the list before anything is removed, as indexes and neighbours refer to that state.
// A neighbour may itself be among the deleted: taking B and C out of A, B, C, D records B at index
// 1 between A and C, and C at index 2 between B and D.
QList<ClipPlacement> ClipboardStore::placements(const QSet<QUuid>& ids, const QList<ClipItem>& items,
                                                const BarSource& container) {
    QList<ClipPlacement> result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!ids.contains(items.at(i).id)) {
            continue;
        }
        ClipPlacement placement;
        placement.container = container;
        placement.index = i;
        placement.item = items.at(i);
        if (i > 0) {
            placement.predecessorID = items.at(i - 1).id;
        }
        if (i + 1 < items.size()) {
            placement.successorID = items.at(i + 1).id;
        }
        result.append(placement);
    }
    return result;
}

void ClipboardStore::deleteItems(const QList<ClipItem>& items, const BarSource& from, bool permanently) {
    QSet<QUuid> ids;
    for (const ClipItem& clip : items) {
        ids.insert(clip.id);
    }
    if (ids.isEmpty()) {
        return;
    }

    // Taken before the removal, since afterwards the place of the deleted clips on screen can't be
    // worked out. It decides below which clip is selected next.
    const QList<ClipItem> visibleBefore = visibleItems();
    const auto firstVisible = std::find_if(visibleBefore.cbegin(), visibleBefore.cend(),
                                           [&ids](const ClipItem& clip) { return ids.contains(clip.id); });
    const qsizetype firstVisibleIndex =
        firstVisible == visibleBefore.cend() ? -1 : firstVisible - visibleBefore.cbegin();
    const bool fromSource = from == m_source;
    // The selection belongs to the source on show, so a deletion from another list leaves it alone
    // even when that list holds the same id.
    const bool selectionDeleted = fromSource && m_selectedID && ids.contains(*m_selectedID);

    QList<ClipPlacement> removed;
    switch (from.kind) {
    case BarSource::Kind::history:
        removed = placements(ids, m_history, from);
        if (!removed.isEmpty()) {
            m_history = withoutIDs(m_history, ids);
            Q_EMIT historyChanged();
        }
        break;
    case BarSource::Kind::pinboard: {
        const qsizetype board = pinboardIndex(from.pinboardID);
        if (board < 0) {
            // An unknown pinboard ends the call before any list, undo entry or selection has
            // changed.
            return;
        }
        removed = placements(ids, m_pinboards.at(board).items, from);
        if (!removed.isEmpty()) {
            m_pinboards[board].items = withoutIDs(m_pinboards.at(board).items, ids);
            Q_EMIT pinboardsChanged();
        }
        break;
    }
    case BarSource::Kind::browser:
        return;
    }

    QList<QUuid> removedIDs;
    for (const ClipPlacement& placement : std::as_const(removed)) {
        removedIDs.append(placement.item.id);
    }
    // Has to follow the removal: ids still found in the store are skipped there, so a clip that
    // also lives elsewhere is not marked as deleted.
    markExplicitCloudDeletions(removedIDs);

    // Either the argument or the setting makes a deletion final. Otherwise the image files stay,
    // because an undo would need them.
    if (!permanently && !currentSettings().deletePermanently()) {
        const TimePoint deletedAt = now();
        if (!removed.isEmpty()) {
            undoStack.deletions.append(ClipDeletion{removed, deletedAt});
        }
        refreshUndoState();
    } else {
        for (const ClipPlacement& placement : std::as_const(removed)) {
            deleteImageFile(placement.item);
        }
    }

    if (fromSource) {
        const QSet<QUuid> remaining = m_multiSelectedIDs - ids;
        // A multiple selection needs at least two clips; a single one left over is dropped to
        // none.
        setMultiSelectedIDs(remaining.size() < 2 ? QSet<QUuid>() : remaining);
    }
    if (selectionDeleted) {
        const VisibleClips visible = visibleClips();
        if (firstVisibleIndex < 0 || visible.isEmpty()) {
            selectFirst();
        } else {
            // The clip that moved into the gap is selected, or the last one if the gap was at the
            // end: with three visible clips and the third deleted, the index is 2, two remain, and
            // min(1, 2) picks the second.
            setSelectedID(visible.at(std::min(visible.size() - 1, firstVisibleIndex)).id);
        }
        setSelectionAnchorID(m_selectedID);
    }
    reconcileMultiSelection();
    scheduleSave();
}

// Drops expired deletions, releases their files, updates the undo flag and re-arms the timer for
// what is left. Call it after every change to the stack, or the flag and the timer go stale.
void ClipboardStore::refreshUndoState() {
    const QList<ClipDeletion> expired = undoStack.removeExpired(now());
    for (const ClipDeletion& deletion : expired) {
        for (const ClipPlacement& placement : deletion.placements) {
            deleteImageFile(placement.item);
        }
    }
    setHasUndoableDeletion(!undoStack.deletions.isEmpty());
    pruneFilePermissions();

    if (undoExpirationWorkItem) {
        // Stopped before the empty check, so no timer runs on when the last deletion has gone.
        undoExpirationWorkItem->stop();
    }
    if (undoStack.deletions.isEmpty()) {
        return;
    }
    if (!undoExpirationWorkItem) {
        undoExpirationWorkItem = new QTimer(this);
        undoExpirationWorkItem->setObjectName(QStringLiteral("undoExpiration"));
        undoExpirationWorkItem->setSingleShot(true);
        undoExpirationWorkItem->setTimerType(Qt::PreciseTimer);
        connect(undoExpirationWorkItem, &QTimer::timeout, this, [this] { refreshUndoState(); });
    }
    // The clock decides what has expired; firing a little late is harmless, early only re-arms.
    const double expiry = undoStack.deletions.first().deletedAt.secondsSinceReferenceDate + ClipUndoStack::undoWindow;
    // Deletions are appended in time order, so the first one expires soonest. The clamp keeps the
    // wait within one undo window even if the clock was set back, and an overdue entry gives 0.
    // Rounding up avoids waking too early: 1.2345 seconds becomes 1235 ms.
    const double remaining = std::clamp(expiry - now().secondsSinceReferenceDate, 0.0, ClipUndoStack::undoWindow);
    undoExpirationWorkItem->start(int(std::ceil(remaining * 1000.0)));
}

void ClipboardStore::setHasUndoableDeletion(bool value) {
    if (m_hasUndoableDeletion == value) {
        return;
    }
    m_hasUndoableDeletion = value;
    Q_EMIT hasUndoableDeletionChanged();
}

bool ClipboardStore::undoLastDelete() {
    // Expired deletions go first, so an undo that comes before a late timer can't bring them back.
    refreshUndoState();
    const std::optional<ClipDeletion> deletion = undoStack.pop(now());
    if (!deletion) {
        return false;
    }
    QList<ClipPlacement> ordered = deletion->placements;
    // Lowest index first, so clips that stood earlier are back in the list when later ones look
    // for their place.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ClipPlacement& a, const ClipPlacement& b) { return a.index < b.index; });

    QList<QUuid> restored;
    // Files of clips that stay out are released only after every placement had its turn: a later
    // placement of the same deletion may still name the file.
    QList<ClipItem> notRestored;
    bool historyTouched = false;
    bool pinboardsTouched = false;
    for (const ClipPlacement& placement : std::as_const(ordered)) {
        QList<ClipItem>* list = nullptr;
        switch (placement.container.kind) {
        case BarSource::Kind::history:
            list = &m_history;
            break;
        case BarSource::Kind::pinboard: {
            const qsizetype board = pinboardIndex(placement.container.pinboardID);
            // If the pinboard has been removed since, the list stays null and the clip counts as
            // not restored.
            if (board >= 0) {
                list = &m_pinboards[board].items;
            }
            break;
        }
        case BarSource::Kind::browser:
            continue;
        }
        if (list && restore(placement, *list, restored)) {
            restored.append(placement.item.id);
            (list == &m_history ? historyTouched : pinboardsTouched) = true;
        } else {
            notRestored.append(placement.item);
        }
    }
    if (historyTouched) {
        Q_EMIT historyChanged();
    }
    if (pinboardsTouched) {
        Q_EMIT pinboardsChanged();
    }
    for (const ClipItem& clip : std::as_const(notRestored)) {
        deleteImageFile(clip);
    }

    // The pop has changed the stack, so the flag and the timer must follow.
    refreshUndoState();
    // Clips that are in the store again must not stay marked as deleted for the cloud. All present
    // clips are checked, not just the restored ones.
    QSet<QString> tombstones = m_cloudDeletedRecordNames;
    for (const ClipItem& clip : allItems()) {
        tombstones.remove(UuidText::format(clip.id));
    }
    setCloudDeletedRecordNames(tombstones);

    const QList<QUuid> visible = idsOf(visibleItems());
    // Selects the first restored clip that the current view shows; if none is visible, the
    // selection stays as it is.
    for (const QUuid& id : std::as_const(restored)) {
        if (visible.contains(id)) {
            setSelectedID(id);
            setSelectionAnchorID(id);
            break;
        }
    }
    reconcileMultiSelection();
    scheduleSave();
    queueMissingImageText(std::nullopt);
    return true;
}

bool ClipboardStore::restore(const ClipPlacement& placement, QList<ClipItem>& items,
                             const QList<QUuid>& restoredBefore) {
    // Clips of one deletion all come back, even when they share a content: only what is in the list
    // apart from this undo keeps a clip out.
    const bool present = std::any_of(items.cbegin(), items.cend(), [&](const ClipItem& clip) {
        // The same id always blocks. Equal content blocks only if that clip was not restored by
        // this undo: two deleted clips with the same text both return, but one copied again in the
        // meantime keeps them out.
        return clip.id == placement.item.id || (!restoredBefore.contains(clip.id) && clip.sameContent(placement.item));
    });
    if (present) {
        return false;
    }
    items.insert(placement.restorationIndex(items), placement.item);
    return true;
}

// Makes every pending deletion final, those from pinboards included. The closing refresh finds an
// empty stack, clears the flag and leaves the timer stopped.
void ClipboardStore::forgetDeletions() {
    const QList<ClipDeletion> taken = std::exchange(undoStack.deletions, {});
    for (const ClipDeletion& deletion : taken) {
        for (const ClipPlacement& placement : deletion.placements) {
            deleteImageFile(placement.item);
        }
    }
    refreshUndoState();
}

void ClipboardStore::clearHistory() {
    // The list is emptied before the cloud marking, which skips ids still present. No placements
    // are recorded, so clearing can't be undone.
    const QList<ClipItem> removed = std::exchange(m_history, {});
    if (!removed.isEmpty()) {
        Q_EMIT historyChanged();
    }
    markExplicitCloudDeletions(idsOf(removed));
    setSelectedID(std::nullopt);
    forgetDeletions();
    for (const ClipItem& clip : removed) {
        deleteImageFile(clip);
    }
    reconcileMultiSelection();
    scheduleSave();
}
