/*
 * Applies a user's edit to every list that holds the clip, the history and the pinboards, finding
 * it by identifier. The text and colour methods check the input and pass updateContent() a
 * function that rewrites a clip's content. updateContent() runs it on each stored copy, drops
 * clips that now have the same content, then emits, clears removal records, repairs the selection
 * and schedules a save. setTitle() takes a shorter path that leaves the clip's date and place
 * alone.
 */
#include "Store/ClipboardStore.h"

#include "Models/HexColor.h"
#include "Models/UuidText.h"

#include <QUrl>
#include <algorithm>

namespace {

// Gives the first match, or -1 when the list does not hold the clip.
qsizetype indexOf(const QList<ClipItem>& items, const QUuid& id) {
    const auto found =
        std::find_if(items.cbegin(), items.cend(), [&id](const ClipItem& clip) { return clip.id == id; });
    return found == items.cend() ? -1 : found - items.cbegin();
}

bool isTextKind(ClipType type) {
    return type == ClipType::text || type == ClipType::richText || type == ClipType::link;
}

} // namespace

bool ClipboardStore::updateTextContent(const QString& text, const std::optional<QByteArray>& richTextData,
                                       const ClipItem& item, const std::optional<QByteArray>& htmlData) {
    // Trimming serves only to refuse blank text; what is stored keeps its surrounding spaces.
    if (!isTextKind(item.type) || text.trimmed().isEmpty()) {
        return false;
    }
    // Formatting data decides first: a web address that comes with RTF or HTML becomes rich text,
    // and only a bare one becomes a link.
    const ClipType type = richTextData || htmlData ? ClipType::richText
                          : isWebLink(text)        ? ClipType::link
                                                   : ClipType::text;
    return updateContent(item, [&](ClipItem& clip) {
        clip.type = type;
        clip.text = text;
        clip.rtfData = richTextData;
        clip.htmlData = htmlData;
        clip.colorHex.reset();
    });
}

bool ClipboardStore::updateColorContent(const QString& hex, const ClipItem& item) {
    if (item.type != ClipType::color) {
        return false;
    }
    const std::optional<QColor> color = colorFromHex(hex);
    if (!color) {
        return false;
    }
    // Formatted from the parsed colour, so two spellings of one colour are stored as the same
    // text.
    const QString stored = hexString(*color);
    return updateContent(item, [&stored](ClipItem& clip) {
        clip.type = ClipType::color;
        clip.text.reset();
        clip.rtfData.reset();
        clip.htmlData.reset();
        clip.colorHex = stored;
    });
}

bool ClipboardStore::updateContent(const ClipItem& item, const std::function<void(ClipItem&)>& transform) {
    // Read once, so the copies in the history and the pinboards get the same time.
    const TimePoint editedAt = now();
    bool historyTouched = false;
    bool pinboardsTouched = false;

    const qsizetype index = indexOf(m_history, item.id);
    if (index >= 0) {
        ClipItem edited = m_history.at(index);
        transform(edited);
        // Compared before the date and the change mark are set, since those would make any edit
        // look like a change.
        if (!(edited == m_history.at(index))) {
            edited.createdAt = editedAt;
            edited.markChanged();
            // Taken out first because the edited clip goes back in at the front, in line with its
            // new date.
            m_history.removeAt(index);
            removeContentDuplicates(edited, m_history);
            prependToHistory(edited);
            historyTouched = true;
        }
    }
    for (Pinboard& pinboard : m_pinboards) {
        const qsizetype position = indexOf(pinboard.items, item.id);
        if (position < 0) {
            continue;
        }
        ClipItem edited = pinboard.items.at(position);
        transform(edited);
        if (edited == pinboard.items.at(position)) {
            continue;
        }
        edited.createdAt = editedAt;
        edited.markChanged();
        // A pinboard clip keeps its position. It is put back before the duplicates go: with A "x"
        // and B "y", editing A to "y" leaves only A, in its old place.
        pinboard.items[position] = edited;
        removeContentDuplicates(edited, pinboard.items);
        pinboardsTouched = true;
    }
    if (!historyTouched && !pinboardsTouched) {
        return false;
    }
    // Emitted only after both the history and the pinboards are done, so a listener never sees one
    // edited and the other not.
    if (historyTouched) {
        Q_EMIT historyChanged();
    }
    if (pinboardsTouched) {
        Q_EMIT pinboardsChanged();
    }

    // An edited clip is in use again, so its record name must no longer be listed as pruned or
    // deleted.
    const QString recordName = UuidText::format(item.id);
    if (m_retentionPrunedRecordNames.contains(recordName)) {
        QSet<QString> pruned = m_retentionPrunedRecordNames;
        pruned.remove(recordName);
        setRetentionPrunedRecordNames(pruned);
    }
    forgetCloudDeletion(recordName);

    // Dropping duplicates may have removed the selected clip.
    if (!selectedItem()) {
        selectFirst();
    }
    reconcileMultiSelection();
    scheduleSave();
    return true;
}

// Clips are matched by contentKey(), which gives text, rich text and links one shared prefix, so a
// plain clip goes when a rich one is edited to the same text. The edited clip is spared by its
// identifier.
void ClipboardStore::removeContentDuplicates(const ClipItem& edited, QList<ClipItem>& items) {
    const QString key = contentKey(edited);
    QList<ClipItem> kept;
    QList<ClipItem> removed;
    kept.reserve(items.size());
    for (const ClipItem& clip : std::as_const(items)) {
        (clip.id != edited.id && contentKey(clip) == key ? removed : kept).append(clip);
    }
    if (removed.isEmpty()) {
        return;
    }
    items = kept;
    for (const ClipItem& clip : std::as_const(removed)) {
        deleteImageFile(clip);
    }
}

void ClipboardStore::setTitle(const QString& title, const ClipItem& item) {
    bool historyTouched = false;
    bool pinboardsTouched = false;
    const qsizetype index = indexOf(m_history, item.id);
    // Each copy is checked by itself, so only those whose title differs are marked as changed.
    if (index >= 0 && m_history.at(index).customTitle != title) {
        m_history[index].customTitle = title;
        m_history[index].markChanged();
        historyTouched = true;
    }
    for (Pinboard& pinboard : m_pinboards) {
        const qsizetype position = indexOf(pinboard.items, item.id);
        if (position >= 0 && pinboard.items.at(position).customTitle != title) {
            pinboard.items[position].customTitle = title;
            pinboard.items[position].markChanged();
            pinboardsTouched = true;
        }
    }
    if (historyTouched) {
        Q_EMIT historyChanged();
    }
    if (pinboardsTouched) {
        Q_EMIT pinboardsChanged();
    }
    scheduleSave();
}
