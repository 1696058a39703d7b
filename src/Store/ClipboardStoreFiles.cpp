#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Platform/LocalFiles.h"
#include "Store/StoreJsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <sys/stat.h>

ClipboardStore::FileStamp ClipboardStore::FileStamp::of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return {true, quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

ClipboardStore::SnapshotRead ClipboardStore::readSnapshot(const QString& path) {
    SnapshotRead result;
    result.stamp = FileStamp::of(path);
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(path, largestStoreFileBytes);
    if (read.tooLarge) {
        qWarning("Quillfen: %s is larger than %lld MiB and is not read", qUtf8Printable(path),
                 largestStoreFileBytes / (1024 * 1024));
    }
    if (!read.data) {
        result.missing = read.missing;
        return result;
    }
    result.snapshot = Snapshot::fromJson(*read.data);
    result.digest = digest(*read.data);
    result.size = read.data->size();
    return result;
}

ClipboardStore::SnapshotRead ClipboardStore::readUnlessUnchanged(const QString& path, const FileStamp& failed) {
    if (failed.exists && FileStamp::of(path) == failed) {
        SnapshotRead unchanged;
        unchanged.stamp = failed;
        return unchanged;
    }
    return readSnapshot(path);
}

struct ClipboardStore::ReadAhead {
    QString path;
    FileStamp stamp;
    QFuture<SnapshotRead> read;

    static ReadAhead& slot() {
        static ReadAhead ahead;
        return ahead;
    }
};

namespace {

// A thread of its own: the read is started before anything else could be using a pool.
QThreadPool& readAheadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

void ClipboardStore::readAhead(const QString& dataDirectory) {
    ReadAhead& ahead = ReadAhead::slot();
    // One read ahead at a time; an earlier one nobody took is dropped.
    ahead.read.waitForFinished();
    ahead.path = QDir(dataDirectory).filePath(QStringLiteral("store.json"));
    ahead.stamp = FileStamp::of(ahead.path);
    ahead.read = QtConcurrent::run(&readAheadPool(), [path = ahead.path] { return readSnapshot(path); });
}

std::optional<std::pair<QFuture<ClipboardStore::SnapshotRead>, ClipboardStore::FileStamp>>
ClipboardStore::takeReadAhead(const QString& path) {
    ReadAhead& ahead = ReadAhead::slot();
    if (ahead.read.isCanceled() || !ahead.read.isValid() || ahead.path != path) {
        return std::nullopt;
    }
    return std::pair{std::exchange(ahead.read, {}), ahead.stamp};
}

bool ClipboardStore::writeOwnerOnly(const QString& path, const QByteArray& data) {
    const std::optional<QString> error = LocalFiles::writeAtomically(path, data, 0600);
    if (error) {
        qWarning("Quillfen: %s", qUtf8Printable(*error));
    }
    return !error;
}

void ClipboardStore::prepareDirectories() {
    LocalFiles::makeOwnerOnlyFolder(m_imagesDir);
    LocalFiles::setModeWithoutFollowing(m_baseDir, 0700);
    // A save cut off by a crash leaves a whole copy of the store behind; an hour is far beyond any write still going.
    for (const QString& path : {m_storeURL, unsavedSnapshotURL()}) {
        LocalFiles::removeLeftoverTemporaries(path, std::chrono::hours(1));
    }
}

void ClipboardStore::load() {
    auto ahead = takeReadAhead(m_storeURL);
    if (ahead && !ahead->first.isFinished()) {
        // A file that takes long to parse (hundreds of megabytes) does not hold the program's start.
        loading = true;
        loadingStamp = ahead->second;
        connect(&loadingWatcher, &QFutureWatcher<SnapshotRead>::finished, this, &ClipboardStore::finishLoading);
        loadingWatcher.setFuture(ahead->first);
        return;
    }
    if (ahead && FileStamp::of(m_storeURL) == ahead->second) {
        takeRead(ahead->first.takeResult());
        return;
    }
    takeRead(readSnapshot(m_storeURL));
}

void ClipboardStore::takeRead(SnapshotRead read) {
    if (!read.snapshot) {
        // A file that exists but does not decode is kept and never written over.
        unreadableStamp = read.stamp;
        setTrustedSnapshot(read.missing);
        return;
    }
    // Moved in, so the store holds the only reference and its first change copies nothing.
    if (read.snapshot->history != m_history) {
        m_history = std::move(read.snapshot->history);
        Q_EMIT historyChanged();
    }
    setPinboards(read.snapshot->pinboards);
    setRetentionPrunedRecordNames(read.snapshot->retentionPrunedRecordNames.value_or(QSet<QString>()));
    setCloudDeletedRecordNames(read.snapshot->cloudDeletedRecordNames.value_or(QSet<QString>()));
    setTrustedSnapshot(true);
    knownStoreDigest = read.digest;
    if (makeIdentifiersDistinct()) {
        scheduleSave();
    }
    selectFirst();
    // The read's file and parse are freed by now, much of it in the reading thread's arena.
    malloc_trim(0);
}

void ClipboardStore::finishLoading() {
    if (!loading) {
        return;
    }
    loading = false;
    loadingWatcher.disconnect(this);
    SnapshotRead read = loadingWatcher.future().takeResult();
    loadingWatcher.setFuture(QFuture<SnapshotRead>());
    if (FileStamp::of(m_storeURL) != loadingStamp) {
        read = readSnapshot(m_storeURL);
    }
    if (!hasClipsToKeepAside()) {
        takeRead(std::move(read));
    } else if (read.snapshot) {
        // Copies made while the file was read join it as a merge does.
        mergeExternal(*read.snapshot, false);
        knownStoreDigest = read.digest;
        scheduleSave();
    } else {
        unreadableStamp = read.stamp;
        setTrustedSnapshot(read.missing);
        scheduleSave();
    }
    recoverUnsavedSnapshot();
    if (!trustedSnapshot) {
        // Said only now: while the read ran the file was not known to be unreadable.
        Q_EMIT storeFileUnreadableChanged();
    }
    prepareSearchInBackground();
    queueMissingImageText(std::nullopt);
}

void ClipboardStore::waitForLoading() {
    if (loading) {
        loadingWatcher.waitForFinished();
        finishLoading();
    }
}

bool ClipboardStore::makeIdentifiersDistinct() {
    QSet<QUuid> taken;
    bool changed = false;
    const auto distinct = [&taken, &changed](QList<ClipItem>& clips) {
        bool listChanged = false;
        if (taken.capacity() < taken.size() + clips.size()) {
            taken.reserve(taken.size() + clips.size());
        }
        // Read through a const view: a list shared with its reader is only copied when a clip changes.
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const QUuid& id = std::as_const(clips).at(i).id;
            if (taken.contains(id)) {
                ClipItem& clip = clips[i];
                // Derived from the clip, so machines sharing the file give it the same one.
                QUuid fresh = distinctIdentifier(clip);
                while (taken.contains(fresh)) {
                    fresh = QUuid::createUuid();
                }
                clip.id = fresh;
                clip.markChanged();
                listChanged = true;
            }
            taken.insert(std::as_const(clips).at(i).id);
        }
        changed = changed || listChanged;
        return listChanged;
    };
    if (distinct(m_history)) {
        Q_EMIT historyChanged();
    }
    bool boardsChanged = false;
    for (Pinboard& pinboard : m_pinboards) {
        boardsChanged = distinct(pinboard.items) || boardsChanged;
    }
    if (boardsChanged) {
        Q_EMIT pinboardsChanged();
    }
    return changed;
}

QString ClipboardStore::unsavedSnapshotURL() const {
    return QDir(QFileInfo(m_storeURL).path()).filePath(QLatin1String(unsavedSnapshotFileName));
}

// Clips an earlier run could not write to store.json: merged when the file decodes now, else
// carried on in memory so that the next side file still holds them.
void ClipboardStore::recoverUnsavedSnapshot() {
    const SnapshotRead read = readSnapshot(unsavedSnapshotURL());
    if (!read.snapshot) {
        return;
    }
    unsavedSnapshotPending = true;
    if (trustedSnapshot) {
        mergeExternal(*read.snapshot, false);
        scheduleSave();
        return;
    }
    setHistory(read.snapshot->history);
    setPinboards(read.snapshot->pinboards);
    setRetentionPrunedRecordNames(read.snapshot->retentionPrunedRecordNames.value_or(QSet<QString>()));
    setCloudDeletedRecordNames(read.snapshot->cloudDeletedRecordNames.value_or(QSet<QString>()));
    makeIdentifiersDistinct();
    selectFirst();
}

bool ClipboardStore::hasClipsToKeepAside() const {
    return unsavedSnapshotPending || !m_history.isEmpty() || !m_pinboards.isEmpty() ||
           !m_retentionPrunedRecordNames.isEmpty() || !m_cloudDeletedRecordNames.isEmpty();
}

void ClipboardStore::writeUnsavedSnapshot() {
    if (!hasClipsToKeepAside()) {
        return;
    }
    handOverSaveStarted();
    const bool written = writeOwnerOnly(unsavedSnapshotURL(), currentSnapshot().toJson());
    unsavedSnapshotPending = unsavedSnapshotPending || written;
    setSavesFailing(!written);
}

void ClipboardStore::setTrustedSnapshot(bool trusted) {
    if (trusted == trustedSnapshot) {
        return;
    }
    trustedSnapshot = trusted;
    Q_EMIT storeFileUnreadableChanged();
}

void ClipboardStore::setSavesFailing(bool failing) {
    if (failing == m_savesFailing) {
        return;
    }
    m_savesFailing = failing;
    Q_EMIT savesFailingChanged();
}

ClipboardStore::Snapshot ClipboardStore::currentSnapshot() const {
    return {m_history, m_pinboards, m_retentionPrunedRecordNames, m_cloudDeletedRecordNames};
}

void ClipboardStore::scheduleSave() {
    pruneFilePermissions();
    saveTimer.start();
    if (!saveDeadlineTimer.isActive()) {
        saveDeadlineTimer.start();
    }
}

bool ClipboardStore::saveNow() {
    waitForLoading();
    waitForBackgroundSave();
    if (!trustedSnapshot) {
        const SnapshotRead read = readUnlessUnchanged(m_storeURL, unreadableStamp);
        if (!read.snapshot) {
            unreadableStamp = read.stamp;
            writeUnsavedSnapshot();
            return false;
        }
        mergeExternal(*read.snapshot, false);
        knownStoreDigest = read.digest;
    } else if (syncMode) {
        mergeChangedStoreFile();
    }
    deletePendingImages();
    pruneFilePermissions();
    handOverSaveStarted();
    const QByteArray data = jsonWriter->toJson(currentSnapshot());
    m_ignoreWatchUntil = TimePoint{now().secondsSinceReferenceDate + 1.5};
    if (!writeOwnerOnly(m_storeURL, data)) {
        setSavesFailing(true);
        return false;
    }
    setSavesFailing(false);
    // Everything up to now is on the disk; a pending debounced save has nothing left to do.
    saveTimer.stop();
    saveDeadlineTimer.stop();
    saveWritten(digest(data));
    return true;
}

QByteArray ClipboardStore::exportHistoryJSON() const {
    return Snapshot{m_history, m_pinboards, std::nullopt, std::nullopt}.toJson();
}

QString ClipboardStore::contentKey(const ClipItem& item) {
    const auto nfc = [](const std::optional<QString>& text) {
        return text ? text->normalized(QString::NormalizationForm_C) : QString();
    };
    switch (item.type) {
    case ClipType::color:
        return QStringLiteral("col:") + nfc(item.colorHex);
    case ClipType::file:
        return QStringLiteral("file:") + item.fileURLs.join(QLatin1Char('|'));
    case ClipType::image:
        if (item.imageHash && !item.imageHash->isEmpty()) {
            return QStringLiteral("img:") + *item.imageHash;
        }
        return QStringLiteral("img:") + item.imageFileName.value_or(UuidText::format(item.id));
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        break;
    }
    return QStringLiteral("txt:") + nfc(item.text);
}

std::optional<QString> ClipboardStore::recognitionKey(const ClipItem& item) {
    if (item.type != ClipType::image || !item.imageFileName) {
        return std::nullopt;
    }
    if (item.imageHash && !item.imageHash->isEmpty()) {
        return QStringLiteral("hash:") + *item.imageHash;
    }
    return QStringLiteral("file:") + *item.imageFileName;
}

ClipItem ClipboardStore::preservingImageText(ClipItem item, const QHash<QString, QString>& texts) {
    if (!item.ocrText) {
        if (const auto key = recognitionKey(item); key && texts.contains(*key)) {
            item.ocrText = texts.value(*key);
            item.markChanged();
        }
    }
    return item;
}

void ClipboardStore::mergeExternal(const Snapshot& snapshot, bool saveAfterMerge) {
    setTrustedSnapshot(true);
    const QList<ClipItem> historyBefore = m_history;
    const QList<Pinboard> pinboardsBefore = m_pinboards;
    const QSet<QString> prunedBefore = m_retentionPrunedRecordNames;
    const QSet<QString> deletedBefore = m_cloudDeletedRecordNames;

    setRetentionPrunedRecordNames(prunedBefore + snapshot.retentionPrunedRecordNames.value_or(QSet<QString>()));
    // What this machine still holds survives a deletion made elsewhere.
    QSet<QString> deleted = deletedBefore + snapshot.cloudDeletedRecordNames.value_or(QSet<QString>());
    for (const ClipItem& clip : allItems()) {
        deleted.remove(UuidText::format(clip.id));
    }
    for (const Pinboard& pinboard : std::as_const(m_pinboards)) {
        deleted.remove(UuidText::format(pinboard.id));
    }
    setCloudDeletedRecordNames(deleted);
    const auto isDeleted = [&deleted](const auto& record) { return deleted.contains(UuidText::format(record.id)); };

    // Later entries win, so text recognised elsewhere replaces what memory has.
    QHash<QString, QString> texts;
    const auto noteTexts = [&texts](const QList<ClipItem>& clips) {
        for (const ClipItem& clip : clips) {
            if (const auto key = recognitionKey(clip); key && clip.ocrText) {
                texts.insert(*key, *clip.ocrText);
            }
        }
    };
    noteTexts(m_history);
    for (const Pinboard& pinboard : std::as_const(m_pinboards)) {
        noteTexts(pinboard.items);
    }
    noteTexts(snapshot.history);
    for (const Pinboard& pinboard : snapshot.pinboards) {
        noteTexts(pinboard.items);
    }

    // A clip edited elsewhere keeps its identifier; both versions stay, so the incoming one gets
    // an identifier of its own.
    QHash<QUuid, QString> memoryKeys;
    for (const ClipItem& clip : std::as_const(m_history)) {
        memoryKeys.insert(clip.id, contentKey(clip));
    }
    QList<ClipItem> incoming = snapshot.history;
    for (ClipItem& clip : incoming) {
        if (const auto key = memoryKeys.constFind(clip.id); key != memoryKeys.cend() && *key != contentKey(clip)) {
            clip.id = distinctIdentifier(clip);
            clip.markChanged();
        }
    }
    QList<ClipItem> candidates;
    candidates.reserve(m_history.size() + incoming.size());
    std::copy_if(m_history.cbegin(), m_history.cend(), std::back_inserter(candidates), std::not_fn(isDeleted));
    std::copy_if(incoming.cbegin(), incoming.cend(), std::back_inserter(candidates), std::not_fn(isDeleted));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ClipItem& a, const ClipItem& b) { return a.createdAt > b.createdAt; });
    QSet<QString> seen;
    QSet<QUuid> ids;
    QList<ClipItem> merged;
    for (const ClipItem& clip : std::as_const(candidates)) {
        const QString key = contentKey(clip);
        if (!seen.contains(key)) {
            seen.insert(key);
            merged.append(preservingImageText(clip, texts));
            if (ids.contains(clip.id)) {
                merged.last().id = distinctIdentifier(clip);
                merged.last().markChanged();
            }
            ids.insert(merged.last().id);
        }
    }
    setHistory(merged);

    // The first in-memory pinboard of an identifier takes the incoming clips; a later one with the
    // same identifier is left as it is.
    QList<Pinboard> boards = m_pinboards;
    QHash<QUuid, qsizetype> index;
    for (qsizetype i = boards.size() - 1; i >= 0; --i) {
        index.insert(boards.at(i).id, i);
    }
    // What each receiving pinboard holds, so an incoming clip is placed without a scan of the pinboard.
    struct Held {
        ClipContentIndex contents;
        QSet<QUuid> ids;
    };
    QHash<qsizetype, Held> held;
    for (const Pinboard& incoming : snapshot.pinboards) {
        if (isDeleted(incoming)) {
            continue;
        }
        QList<ClipItem> clips;
        std::copy_if(incoming.items.cbegin(), incoming.items.cend(), std::back_inserter(clips), std::not_fn(isDeleted));
        const auto found = index.constFind(incoming.id);
        if (found == index.cend()) {
            Pinboard added = incoming;
            added.items.clear();
            for (const ClipItem& clip : std::as_const(clips)) {
                added.items.append(preservingImageText(clip, texts));
            }
            index.insert(incoming.id, boards.size());
            boards.append(added);
            continue;
        }
        QList<ClipItem>& items = boards[found.value()].items;
        auto known = held.find(found.value());
        if (known == held.end()) {
            known = held.insert(found.value(), {});
            known->contents.rebuild(items);
            for (const ClipItem& own : std::as_const(items)) {
                known->ids.insert(own.id);
            }
        }
        for (const ClipItem& clip : std::as_const(clips)) {
            // The index only grows here, so it answers exactly.
            if (known->contents.mayHold(clip)) {
                continue;
            }
            items.append(preservingImageText(clip, texts));
            if (known->ids.contains(clip.id)) {
                items.last().id = distinctIdentifier(clip);
                items.last().markChanged();
            }
            known->contents.add(items.last());
            known->ids.insert(items.last().id);
        }
    }
    setPinboards(boards);
    // The merge keeps identifiers apart within the history and within each pinboard, not across them.
    makeIdentifiersDistinct();
    // Only now: an image file that a trimmed clip shares with an incoming pinboard clip must stay.
    trimHistory();

    QSet<QString> pruned = m_retentionPrunedRecordNames;
    for (const ClipItem& clip : allItems()) {
        pruned.remove(UuidText::format(clip.id));
    }
    setRetentionPrunedRecordNames(pruned);

    selectFirst();
    queueMissingImageText(std::nullopt);
    // Only a merge that changed something writes: two machines that share the folder would
    // otherwise answer each other's writes for ever.
    if (saveAfterMerge &&
        (m_history != historyBefore || m_pinboards != pinboardsBefore || m_retentionPrunedRecordNames != prunedBefore ||
         m_cloudDeletedRecordNames != deletedBefore)) {
        saveNow();
    }
}
