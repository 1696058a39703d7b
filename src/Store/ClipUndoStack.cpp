/*
 * Keeps deletions for a limited time and works out where their clips go back. The newest deletion
 * is last, so pop() looks only at the end, while removeExpired() goes through the whole stack. No
 * clock is read here; the caller passes the time. The image names and file URLs of stacked clips
 * can be asked for, so their files and access can be kept.
 */
#include "Store/ClipUndoStack.h"

#include "Util/FileAccessStore.h"

#include <algorithm>

namespace {

bool isExpired(const ClipDeletion& deletion, const TimePoint& now) {
    // An age of exactly 300 seconds is expired, 299.9 is not. A clock set back gives a negative
    // age, which counts as fresh.
    return now.secondsSinceReferenceDate - deletion.deletedAt.secondsSinceReferenceDate >= ClipUndoStack::undoWindow;
}

qsizetype indexOf(const QList<ClipItem>& items, const QUuid& id) {
    const auto found =
        std::find_if(items.cbegin(), items.cend(), [&id](const ClipItem& clip) { return clip.id == id; });
    return found == items.cend() ? -1 : found - items.cbegin();
}

} // namespace

// If X stood between A and B and A is now at 4, X goes to 5. With A gone and B at 4, X takes 4 and
// pushes B back. With both gone, an old position of 7 in a list of three becomes 3, its end.
qsizetype ClipPlacement::restorationIndex(const QList<ClipItem>& items) const {
    if (predecessorID) {
        const qsizetype found = indexOf(items, *predecessorID);
        if (found >= 0) {
            return found + 1;
        }
    }
    if (successorID) {
        const qsizetype found = indexOf(items, *successorID);
        if (found >= 0) {
            return found;
        }
    }
    return std::clamp<qsizetype>(index, 0, items.size());
}

std::optional<ClipDeletion> ClipUndoStack::pop(const TimePoint& now) {
    if (deletions.isEmpty() || isExpired(deletions.last(), now)) {
        return std::nullopt;
    }
    return deletions.takeLast();
}

QList<ClipDeletion> ClipUndoStack::removeExpired(const TimePoint& now) {
    QList<ClipDeletion> expired;
    QList<ClipDeletion> kept;
    for (const ClipDeletion& deletion : std::as_const(deletions)) {
        (isExpired(deletion, now) ? expired : kept).append(deletion);
    }
    if (!expired.isEmpty()) {
        deletions = kept;
    }
    return expired;
}

// A clip without an image has no name to compare and never matches.
bool ClipUndoStack::retainsImageFile(const QString& name) const {
    return std::any_of(deletions.cbegin(), deletions.cend(), [&name](const ClipDeletion& deletion) {
        return std::any_of(deletion.placements.cbegin(), deletion.placements.cend(),
                           [&name](const ClipPlacement& placement) { return placement.item.imageFileName == name; });
    });
}

QSet<QString> ClipUndoStack::fileURLs() const {
    QSet<QString> urls;
    for (const ClipDeletion& deletion : deletions) {
        for (const ClipPlacement& placement : deletion.placements) {
            for (const QString& url : FileAccessStore::checkedPart(placement.item.fileURLs)) {
                urls.insert(url);
            }
        }
    }
    return urls;
}
