/*
 * Adds, renames and deletes pinboards and puts clips on or takes them off. Edits to an existing
 * board first turn its id into an index into m_pinboards, and an unknown id ends them with no
 * signal and no save. An index holds only until the list changes, so it is looked up anew in each
 * call. Clip removal is handed to deleteItems; the other edits emit pinboardsChanged and then
 * schedule a save.
 */
#include "Store/ClipboardStore.h"

#include <algorithm>

qsizetype ClipboardStore::pinboardIndex(const QUuid& boardID) const {
    const auto found = std::find_if(m_pinboards.cbegin(), m_pinboards.cend(),
                                    [&boardID](const Pinboard& pinboard) { return pinboard.id == boardID; });
    return found == m_pinboards.cend() ? -1 : found - m_pinboards.cbegin();
}

Pinboard ClipboardStore::addPinboard(const QString& name, const QString& colorHex) {
    Pinboard pinboard;
    pinboard.name = name;
    pinboard.colorHex = colorHex;
    m_pinboards.append(pinboard);
    Q_EMIT pinboardsChanged();
    scheduleSave();
    return pinboard;
}

void ClipboardStore::renamePinboard(const QUuid& boardID, const QString& name) {
    const qsizetype board = pinboardIndex(boardID);
    if (board < 0) {
        return;
    }
    Pinboard& pinboard = m_pinboards[board];
    // A placeholder given the name it already has still counts as a change, because the rename
    // clears its placeholder mark.
    if (pinboard.name != name || pinboard.isCloudPlaceholder) {
        pinboard.name = name;
        pinboard.isCloudPlaceholder.reset();
        Q_EMIT pinboardsChanged();
    }
    scheduleSave();
}

void ClipboardStore::deletePinboard(const QUuid& boardID) {
    const qsizetype board = pinboardIndex(boardID);
    if (board < 0) {
        return;
    }
    // Leaves the board while it still exists, so the current source does not name a board that is
    // gone from the list.
    if (m_source == BarSource::pinboard(boardID)) {
        setSource(BarSource::history());
    }
    const Pinboard removed = m_pinboards.takeAt(board);
    Q_EMIT pinboardsChanged();

    // The board's own id goes in with those of its clips: a board with two clips yields three ids.
    QList<QUuid> ids{removed.id};
    for (const ClipItem& clip : removed.items) {
        ids.append(clip.id);
    }
    markExplicitCloudDeletions(ids);
    forgetDeletions();
    for (const ClipItem& clip : removed.items) {
        deleteImageFile(clip);
    }
    reconcileMultiSelection();
    scheduleSave();
}

void ClipboardStore::saveToPinboard(const ClipItem& item, const QUuid& boardID) {
    const qsizetype board = pinboardIndex(boardID);
    if (board < 0) {
        return;
    }
    // The test is by content, not id, so saving the same content twice leaves one card on the
    // board.
    const QList<ClipItem>& items = m_pinboards.at(board).items;
    if (std::any_of(items.cbegin(), items.cend(), [&item](const ClipItem& clip) { return clip.sameContent(item); })) {
        return;
    }
    const ClipItem copy = independentCopy(item, item.createdAt);
    m_pinboards[board].items.prepend(copy);
    Q_EMIT pinboardsChanged();
    scheduleSave();
    // Only the new copy is passed, but text already known for the same image elsewhere in the
    // store can still be reused for it.
    queueMissingImageText(QList<ClipItem>{copy});
}

void ClipboardStore::removeFromPinboard(const ClipItem& item, const QUuid& boardID) {
    const qsizetype board = pinboardIndex(boardID);
    if (board < 0) {
        return;
    }
    const QList<ClipItem>& items = m_pinboards.at(board).items;
    // A card of the pinboard removes itself and nothing else; a card shown elsewhere (a history
    // clip whose pin menu names this pinboard) removes the pinboard's copies of its content.
    QList<ClipItem> matches;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(matches),
                 [&item](const ClipItem& clip) { return clip.id == item.id; });
    if (matches.isEmpty()) {
        std::copy_if(items.cbegin(), items.cend(), std::back_inserter(matches),
                     [&item](const ClipItem& clip) { return clip.sameContent(item); });
    }
    deleteItems(matches, BarSource::pinboard(boardID), false);
}
