/*
 * Trims the history by age or by count and decides when image files and file permissions are no
 * longer needed. trimHistory cuts m_history first, then offers each removed clip's image for
 * deletion, which goes ahead only if no history clip, pinboard, undo entry or queue lease still
 * names the file. In sync mode the name is parked in pendingImageDeletions instead. Each lease
 * from retainQueueImages holds images and file URLs until releaseQueueImages gives them up, and
 * pruneFilePermissions gathers URLs from the same four kinds of holder.
 */
#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Settings/Model/Settings.h"
#include "Util/FileAccessStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <limits>

namespace {

constexpr double secondsPerDay = 86400.0;

// The preview assumes at least the smallest limit the settings pane offers.
int previewCountLimit(int limit) {
    return std::max(limit, ClipboardStore::minimumHistoryLimit);
}

// The trim keeps what the stored limit says, one below the pane's smallest too; a limit of 0 or less
// would empty the history and drop every copy after it, so it removes nothing, as a damaged value does.
int trimCountLimit(int limit) {
    return limit < 1 ? std::numeric_limits<int>::max() : limit;
}

double cutoffSeconds(const TimePoint& now, int days) {
    // The multiplication is done in double, so a huge day count cannot overflow an int. 30 days
    // puts the cutoff 2,592,000 seconds before now; a clip created exactly at the cutoff is kept,
    // as both callers compare with a strict less-than.
    return now.secondsSinceReferenceDate - double(days) * secondsPerDay;
}

} // namespace

bool ClipboardStore::trimHistory() {
    const Settings& current = currentSettings();
    QList<ClipItem> removed;
    if (current.historyRetentionMode() == HistoryRetentionMode::timeInterval) {
        const int days = current.historyRetentionDays();
        // A day count below 1 skips the age pass, but the cap further down still applies.
        if (days >= 1) {
            const double cutoff = cutoffSeconds(now(), days);
            QList<ClipItem> kept;
            kept.reserve(m_history.size());
            for (const ClipItem& clip : std::as_const(m_history)) {
                (clip.createdAt.secondsSinceReferenceDate < cutoff ? removed : kept).append(clip);
            }
            if (!removed.isEmpty()) {
                m_history = kept;
                Q_EMIT historyChanged();
            }
        }
        // Applied to what the age pass left, so one trim can remove clips for both reasons and
        // emit historyChanged twice.
        if (m_history.size() > ageModeHistoryCap) {
            removed.append(m_history.mid(ageModeHistoryCap));
            m_history.resize(ageModeHistoryCap);
            Q_EMIT historyChanged();
        }
    } else {
        const int limit = trimCountLimit(current.historyLimit());
        if (m_history.size() > limit) {
            // The tail is copied out before resize drops it: 120 clips under a limit of 100 lose
            // the entries at indexes 100 to 119.
            removed = m_history.mid(limit);
            m_history.resize(limit);
            Q_EMIT historyChanged();
        }
    }
    if (removed.isEmpty()) {
        return false;
    }
    // Has to come after m_history was cut: a clip still in the history would count as a reference
    // to its own image.
    for (const ClipItem& clip : std::as_const(removed)) {
        deleteImageFile(clip);
    }
    markRetentionPruned(removed);
    if (m_selectedID && std::any_of(removed.cbegin(), removed.cend(),
                                    [this](const ClipItem& clip) { return clip.id == *m_selectedID; })) {
        selectFirst();
    }
    // Runs after selectFirst, because a lost anchor falls back to m_selectedID, which should no
    // longer be a removed clip.
    reconcileMultiSelection();
    return true;
}

// Predicts a trim for settings that are not applied yet, without changing the history.
int ClipboardStore::retentionRemovalCount(HistoryRetentionMode mode, int limit, int days) const {
    const qsizetype count = m_history.size();
    if (mode == HistoryRetentionMode::itemCount) {
        return int(std::max<qsizetype>(0, count - previewCountLimit(limit)));
    }
    if (days < 1) {
        return int(std::max<qsizetype>(0, count - ageModeHistoryCap));
    }
    const double cutoff = cutoffSeconds(now(), days);
    const qsizetype old = std::count_if(m_history.cbegin(), m_history.cend(), [cutoff](const ClipItem& clip) {
        return clip.createdAt.secondsSinceReferenceDate < cutoff;
    });
    // The cap is measured on the clips the age pass would leave, so none is counted twice: 50 old
    // clips and a remainder 20 over the cap give 70.
    return int(old + std::max<qsizetype>(0, count - old - ageModeHistoryCap));
}

void ClipboardStore::markRetentionPruned(const QList<ClipItem>& items) {
    QSet<QString> names = m_retentionPrunedRecordNames;
    for (const ClipItem& clip : items) {
        names.insert(UuidText::format(clip.id));
    }
    setRetentionPrunedRecordNames(names);
}

std::optional<QString> ClipboardStore::storeImageData(const QByteArray& pngData) {
    return writeImageFile(m_imagesDir, pngData);
}

// Returns the bare file name, not a path, and only once the data is written; a fresh UUID each
// time keeps images from overwriting one another.
std::optional<QString> ClipboardStore::writeImageFile(const QString& imagesDir, const QByteArray& pngData) {
    const QString name = UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
    if (!writeOwnerOnly(QDir(imagesDir).filePath(name), pngData)) {
        return std::nullopt;
    }
    return name;
}

void ClipboardStore::deleteImageFile(const ClipItem& item) {
    if (item.imageFileName) {
        deleteImageFileNamed(*item.imageFileName);
    }
}

// A caller drops its own reference first, or the name still counts as in use and nothing happens.
void ClipboardStore::deleteImageFileNamed(const QString& name) {
    // Only a bare "<UUID>.png" may be joined to the images folder.
    if (!ClipItem::isValidImageFileName(name) || isImageFileReferenced(name)) {
        return;
    }
    // In a shared folder another machine's clips may still name it: decided after the next merge.
    if (syncMode) {
        pendingImageDeletions.insert(name);
        return;
    }
    QFile::remove(QDir(m_imagesDir).filePath(name));
}

// Several clips may name the same file, so one of them going away does not settle the matter. A
// clip without an image never matches, as an empty optional equals no string.
bool ClipboardStore::isImageFileReferenced(const QString& name) const {
    const auto names = [&name](const ClipItem& clip) { return clip.imageFileName == name; };
    if (std::any_of(m_history.cbegin(), m_history.cend(), names)) {
        return true;
    }
    for (const Pinboard& pinboard : m_pinboards) {
        if (std::any_of(pinboard.items.cbegin(), pinboard.items.cend(), names)) {
            return true;
        }
    }
    if (undoStack.retainsImageFile(name)) {
        return true;
    }
    return std::any_of(queueImageLeases.cbegin(), queueImageLeases.cend(),
                       [&name](const QSet<QString>& lease) { return lease.contains(name); });
}

QUuid ClipboardStore::retainQueueImages(const QList<ClipItem>& items) {
    const QUuid lease = QUuid::createUuid();
    QSet<QString> images;
    QSet<QString> files;
    for (const ClipItem& clip : items) {
        if (clip.imageFileName) {
            images.insert(*clip.imageFileName);
        }
        for (const QString& url : FileAccessStore::checkedPart(clip.fileURLs)) {
            files.insert(url);
        }
    }
    // Stored even when the set is empty: releaseQueueImages looks the lease up here alone, and
    // without an entry it would leave the file references behind.
    queueImageLeases.insert(lease, images);
    queueFileReferences.insert(lease, files);
    return lease;
}

void ClipboardStore::releaseQueueImages(const QUuid& lease) {
    const auto found = queueImageLeases.constFind(lease);
    // An unknown lease, or one already released, changes nothing.
    if (found == queueImageLeases.cend()) {
        return;
    }
    // Copied because removing the entry invalidates the iterator. The lease must be gone before
    // the loop, or it would itself keep every image alive.
    const QSet<QString> images = found.value();
    queueImageLeases.remove(lease);
    queueFileReferences.remove(lease);
    for (const QString& name : images) {
        deleteImageFileNamed(name);
    }
    pruneFilePermissions();
}

void ClipboardStore::pruneFilePermissions() {
    // Until store.json has been read the store does not know every clip that needs a file.
    if (!trustedSnapshot || !fileAccessStore) {
        return;
    }
    // Only the checked part of a clip's files has bookmarks to keep.
    QSet<QString> urls;
    const auto collect = [&urls](const QList<ClipItem>& clips) {
        for (const ClipItem& clip : clips) {
            for (const QString& url : FileAccessStore::checkedPart(clip.fileURLs)) {
                urls.insert(url);
            }
        }
    };
    collect(m_history);
    for (const Pinboard& pinboard : m_pinboards) {
        collect(pinboard.items);
    }
    for (const QSet<QString>& lease : queueFileReferences) {
        urls.unite(lease);
    }
    urls.unite(undoStack.fileURLs());
    // The set has to be complete by now; a new kind of clip holder must be collected above as
    // well.
    fileAccessStore->retainOnly(urls);
}
