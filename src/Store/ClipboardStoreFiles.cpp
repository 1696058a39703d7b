#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Platform/LocalFiles.h"
#include "Platform/UnwaitedPool.h"
#include "Store/StoreJsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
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
    return readSnapshot(path, {}, {});
}

ClipboardStore::SnapshotRead ClipboardStore::readSnapshot(const QString& path, const QByteArray& knownDigest,
                                                          const FileStamp& failed) {
    SnapshotRead result;
    result.stamp = FileStamp::of(path);
    // A file of hundreds of megabytes is neither read nor parsed again while it stays as it failed.
    if (failed.exists && result.stamp == failed) {
        return result;
    }
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(path, largestStoreFileBytes);
    if (read.tooLarge) {
        qWarning("Quillfen: %s is larger than %lld MiB and is not read", qUtf8Printable(path),
                 largestStoreFileBytes / (1024 * 1024));
    }
    if (!read.data) {
        result.missing = read.missing;
        return result;
    }
    result.digest = digest(*read.data);
    result.size = read.data->size();
    if (!knownDigest.isEmpty() && result.digest == knownDigest) {
        result.known = true;
        return result;
    }
    result.snapshot = Snapshot::fromJson(*read.data);
    return result;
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
    std::tie(ahead.read, ahead.stamp) = startRead(ahead.path);
}

std::pair<QFuture<ClipboardStore::SnapshotRead>, ClipboardStore::FileStamp>
ClipboardStore::startRead(const QString& path) {
    FileStamp stamp = FileStamp::of(path);
    return {QtConcurrent::run(&readAheadPool(), [path] { return readSnapshot(path); }), stamp};
}

bool ClipboardStore::readsOnAWorker(const QString& path) {
    // One refused by its size is not read at all.
    const qint64 size = FileStamp::of(path).size;
    return size > largestReadOnTheSpotBytes && size <= largestStoreFileBytes;
}

void ClipboardStore::loadInBackground(std::pair<QFuture<SnapshotRead>, FileStamp> read) {
    loading = true;
    loadingStamp = read.second;
    connect(&loadingWatcher, &QFutureWatcher<SnapshotRead>::finished, this, &ClipboardStore::finishLoading,
            Qt::UniqueConnection);
    loadingWatcher.setFuture(read.first);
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
    if (!ahead && readsOnAWorker(m_storeURL)) {
        // Not read ahead (the sync folder's store.json): read now, on a worker all the same.
        ahead = startRead(m_storeURL);
    }
    if (ahead && !ahead->first.isFinished()) {
        // A file that takes long to parse (hundreds of megabytes) does not hold the program's start.
        loadInBackground(*ahead);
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
    trimFreedMemorySoon();
}

void ClipboardStore::trimFreedMemorySoon() {
    // The read's file and parse are freed by now, much of it in the reading thread's arena, and a merge
    // frees its copies in the merging one. Handing the pages back takes tens of milliseconds for a large
    // store and holds each arena while it runs, so a worker does it once the opening's own work (a side
    // file's merge, say) is done.
    if (std::exchange(trimScheduled, true)) {
        return;
    }
    QTimer::singleShot(std::chrono::seconds(1), this, [this] {
        trimScheduled = false;
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}

void ClipboardStore::finishLoading() {
    if (!loading || loadMerge || !loadingWatcher.future().isValid() || !loadingWatcher.isFinished()) {
        return;
    }
    SnapshotRead read = loadingWatcher.future().takeResult();
    loadingWatcher.setFuture(QFuture<SnapshotRead>());
    const bool sideFile = std::exchange(recoveringSideFile, false);
    const QString path = sideFile ? unsavedSnapshotURL() : m_storeURL;
    if (FileStamp::of(path) != loadingStamp) {
        // Changed while it was read: read again, on the worker again.
        recoveringSideFile = sideFile;
        loadInBackground(startRead(path));
        return;
    }
    if (sideFile) {
        takeUnsavedSnapshot(std::move(read));
        return;
    }
    if (!hasClipsToKeepAside()) {
        takeRead(std::move(read));
    } else if (read.snapshot) {
        // Copies made while the file was read join it as a merge does.
        mergeWhileLoading({std::move(*read.snapshot), read.digest, false});
        return;
    } else {
        unreadableStamp = read.stamp;
        setTrustedSnapshot(read.missing);
        saveAfterLoading = true;
    }
    recoverUnsavedSnapshot();
}

void ClipboardStore::mergeWhileLoading(LoadMerge pending) {
    qsizetype clips = pending.incoming.history.size() + m_history.size();
    for (const QList<Pinboard>* boards : {&pending.incoming.pinboards, &m_pinboards}) {
        for (const Pinboard& pinboard : *boards) {
            clips += pinboard.items.size();
        }
    }
    loadMerge = std::move(pending);
    if (clips <= largestMergeOnTheSpot) {
        endLoadMerge(std::nullopt);
        return;
    }
    loading = true;
    mergeInBackground(loadMerge->incoming, [this, token = ++loadMergeToken](std::optional<bool> changed) {
        if (loadMerge && token == loadMergeToken) {
            endLoadMerge(changed);
        }
    });
}

void ClipboardStore::endLoadMerge(std::optional<bool> applied) {
    ++loadMergeToken;
    const LoadMerge pending = std::move(*loadMerge);
    loadMerge.reset();
    if (!applied) {
        applyMerge(merged(currentSnapshot(), pending.incoming));
    }
    saveAfterLoading = true;
    if (pending.sideFile) {
        completeLoading();
        return;
    }
    setTrustedSnapshot(true);
    knownStoreDigest = pending.digest;
    recoverUnsavedSnapshot();
}

void ClipboardStore::completeLoading() {
    const bool wasLoading = std::exchange(loading, false);
    if (std::exchange(saveAfterLoading, false)) {
        scheduleSave();
    }
    if (!wasLoading) {
        return;
    }
    if (!trustedSnapshot) {
        // Said only now: while the read ran the file was not known to be unreadable.
        Q_EMIT storeFileUnreadableChanged();
    }
    prepareSearchInBackground();
    queueMissingImageText(std::nullopt);
    trimFreedMemorySoon();
}

void ClipboardStore::waitForLoading() {
    while (loading) {
        if (loadMerge) {
            // The worker's merge, when memory kept still meanwhile; else merged here.
            runningMerge.waitForFinished();
            // Its answer, still to come, is taken here: the continuation must not apply it again.
            ++saveGeneration;
            capturedDuringMerge.reset();
            const bool current = runningMerge.isValid() && runningMergeVersion == contentVersion;
            // Taken out, with the future let go: kept, it would hold the merged lists for good.
            QFuture<Merged> done = std::exchange(runningMerge, QFuture<Merged>());
            endLoadMerge(current ? std::optional(applyMerge(done.takeResult())) : std::nullopt);
        } else if (loadingWatcher.future().isValid()) {
            loadingWatcher.waitForFinished();
            finishLoading();
        } else {
            completeLoading();
        }
    }
}

bool ClipboardStore::keepCopiesBesideLoadingFiles() {
    if (!hasClipsToKeepAside()) {
        return true;
    }
    // The side file of an earlier run is not in memory yet: what memory holds joins it there.
    const SnapshotRead side = readSnapshot(unsavedSnapshotURL());
    if (side.unreadable()) {
        return false;
    }
    const Snapshot snapshot = side.snapshot ? merged(*side.snapshot, currentSnapshot()).result : currentSnapshot();
    handOverSaveStarted();
    const bool written = writeOwnerOnly(unsavedSnapshotURL(), snapshot.toJson());
    unsavedSnapshotPending = unsavedSnapshotPending || written;
    setSavesFailing(!written);
    return written;
}

bool ClipboardStore::makeIdentifiersDistinct() {
    bool historyChangedHere = false;
    bool boardsChanged = false;
    const bool changed = makeIdentifiersDistinct(m_history, m_pinboards, &historyChangedHere, &boardsChanged);
    if (historyChangedHere) {
        Q_EMIT historyChanged();
    }
    if (boardsChanged) {
        Q_EMIT pinboardsChanged();
    }
    return changed;
}

bool ClipboardStore::makeIdentifiersDistinct(QList<ClipItem>& history, QList<Pinboard>& pinboards, bool* historyChanged,
                                             bool* pinboardsChanged) {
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
    const bool inHistory = distinct(history);
    bool inBoards = false;
    // Through a const view first: the pinboards are only detached when one of them changes.
    for (qsizetype i = 0; i < pinboards.size(); ++i) {
        QList<ClipItem> items = std::as_const(pinboards).at(i).items;
        if (distinct(items)) {
            pinboards[i].items = items;
            inBoards = true;
        }
    }
    if (historyChanged) {
        *historyChanged = inHistory;
    }
    if (pinboardsChanged) {
        *pinboardsChanged = inBoards;
    }
    return changed;
}

QString ClipboardStore::unsavedSnapshotURL() const {
    return QDir(QFileInfo(m_storeURL).path()).filePath(QLatin1String(unsavedSnapshotFileName));
}

// Clips an earlier run could not write to store.json: merged when the file decodes now, else
// carried on in memory so that the next side file still holds them.
void ClipboardStore::recoverUnsavedSnapshot() {
    const QString side = unsavedSnapshotURL();
    if (readsOnAWorker(side)) {
        loading = true;
        recoveringSideFile = true;
        loadInBackground(startRead(side));
        return;
    }
    takeUnsavedSnapshot(readSnapshot(side));
}

void ClipboardStore::takeUnsavedSnapshot(SnapshotRead read) {
    if (!read.snapshot) {
        completeLoading();
        return;
    }
    const bool memoryHoldsClips = hasClipsToKeepAside();
    unsavedSnapshotPending = true;
    if (trustedSnapshot || memoryHoldsClips) {
        mergeWhileLoading({std::move(*read.snapshot), {}, true});
        return;
    }
    setHistory(read.snapshot->history);
    setPinboards(read.snapshot->pinboards);
    setRetentionPrunedRecordNames(read.snapshot->retentionPrunedRecordNames.value_or(QSet<QString>()));
    setCloudDeletedRecordNames(read.snapshot->cloudDeletedRecordNames.value_or(QSet<QString>()));
    makeIdentifiersDistinct();
    selectFirst();
    completeLoading();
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
    if (loading) {
        // store.json (or the side file) is still being read or merged: not waited for, so a quit stays
        // quick; the copies made meanwhile join the side file and are merged with the rest next time.
        keepCopiesBesideLoadingFiles();
        return false;
    }
    if (!runningRead.isFinished() || !runningMerge.isFinished()) {
        // Another machine's store.json (up to hundreds of megabytes) is still being read or merged: not
        // waited for, so a quit stays quick. What memory holds goes beside it and is merged with it later.
        ++saveGeneration;
        runningWrite.waitForFinished();
        writeUnsavedSnapshot();
        return false;
    }
    waitForBackgroundSave();
    if (runningRead.isValid() && trustedSnapshot) {
        // A read the worker finished, its answer not yet taken: a file it found unreadable is not read again here.
        if (const SnapshotRead& last = runningRead.result();
            last.unreadable() && last.stamp == FileStamp::of(m_storeURL)) {
            keepAside(last.stamp);
        }
    }
    if (!trustedSnapshot || syncMode) {
        const SnapshotRead read =
            readSnapshot(m_storeURL, knownStoreDigest, trustedSnapshot ? FileStamp{} : unreadableStamp);
        if (read.snapshot) {
            mergeExternal(*read.snapshot);
            knownStoreDigest = read.digest;
        } else if (read.known || (read.missing && trustedSnapshot)) {
            setTrustedSnapshot(true);
        } else {
            keepAside(read.stamp);
            writeUnsavedSnapshot();
            return false;
        }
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

QThreadPool& ClipboardStore::exportPool() {
    return UnwaitedPool::named(QStringLiteral("History export"));
}

QFuture<QByteArray> ClipboardStore::exportHistoryJSONInBackground() const {
    // The lists are shared, not copied: the worker reads the history as it was when asked.
    return QtConcurrent::run(&exportPool(), [snapshot = Snapshot{m_history, m_pinboards, std::nullopt, std::nullopt}] {
        return snapshot.toJson();
    });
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

ClipboardStore::Merged ClipboardStore::merged(const Snapshot& memory, const Snapshot& snapshot) {
    Merged merge;
    Snapshot& out = merge.result;
    const QList<ClipItem>& history = memory.history;
    const QSet<QString> prunedBefore = memory.retentionPrunedRecordNames.value_or(QSet<QString>());
    const QSet<QString> deletedBefore = memory.cloudDeletedRecordNames.value_or(QSet<QString>());

    out.retentionPrunedRecordNames = prunedBefore + snapshot.retentionPrunedRecordNames.value_or(QSet<QString>());
    // What this machine still holds survives a deletion made elsewhere.
    QSet<QString> deleted = deletedBefore + snapshot.cloudDeletedRecordNames.value_or(QSet<QString>());
    // Usually none: formatting every identifier of both sides is what would cost.
    if (!deleted.isEmpty()) {
        for (const ClipItem& clip : history) {
            deleted.remove(UuidText::format(clip.id));
        }
        for (const Pinboard& pinboard : memory.pinboards) {
            deleted.remove(UuidText::format(pinboard.id));
            for (const ClipItem& clip : pinboard.items) {
                deleted.remove(UuidText::format(clip.id));
            }
        }
    }
    out.cloudDeletedRecordNames = deleted;
    const auto isDeleted = [&deleted](const auto& record) {
        return !deleted.isEmpty() && deleted.contains(UuidText::format(record.id));
    };

    // Later entries win, so text recognised elsewhere replaces what memory has.
    QHash<QString, QString> texts;
    const auto noteTexts = [&texts](const QList<ClipItem>& clips) {
        for (const ClipItem& clip : clips) {
            if (const auto key = recognitionKey(clip); key && clip.ocrText) {
                texts.insert(*key, *clip.ocrText);
            }
        }
    };
    noteTexts(history);
    for (const Pinboard& pinboard : memory.pinboards) {
        noteTexts(pinboard.items);
    }
    noteTexts(snapshot.history);
    for (const Pinboard& pinboard : snapshot.pinboards) {
        noteTexts(pinboard.items);
    }

    // A clip edited elsewhere keeps its identifier; both versions stay, so the incoming one gets
    // an identifier of its own.
    QHash<QUuid, QString> memoryKeys;
    for (const ClipItem& clip : history) {
        memoryKeys.insert(clip.id, contentKey(clip));
    }
    // Read through a const view: the incoming list is only copied when a clip of it changes.
    QList<ClipItem> incoming = snapshot.history;
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        const ClipItem& clip = std::as_const(incoming).at(i);
        if (const auto key = memoryKeys.constFind(clip.id); key != memoryKeys.cend() && *key != contentKey(clip)) {
            ClipItem& renamed = incoming[i];
            renamed.id = distinctIdentifier(renamed);
            renamed.markChanged();
        }
    }
    // Sorted by reference: moving tens of thousands of whole clips about costs far more.
    QList<const ClipItem*> candidates;
    candidates.reserve(history.size() + incoming.size());
    for (const QList<ClipItem>* clips : {&history, &std::as_const(incoming)}) {
        for (const ClipItem& clip : *clips) {
            if (!isDeleted(clip)) {
                candidates.append(&clip);
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ClipItem* a, const ClipItem* b) { return a->createdAt > b->createdAt; });
    QSet<QString> seen;
    QSet<QUuid> ids;
    QList<ClipItem>& mergedHistory = out.history;
    mergedHistory.reserve(candidates.size());
    for (const ClipItem* clip : std::as_const(candidates)) {
        const QString key = contentKey(*clip);
        if (!seen.contains(key)) {
            seen.insert(key);
            mergedHistory.append(preservingImageText(*clip, texts));
            if (ids.contains(clip->id)) {
                mergedHistory.last().id = distinctIdentifier(*clip);
                mergedHistory.last().markChanged();
            }
            ids.insert(mergedHistory.last().id);
        }
    }

    // The first in-memory pinboard of an identifier takes the incoming clips; a later one with the
    // same identifier is left as it is.
    QList<Pinboard>& boards = out.pinboards;
    boards = memory.pinboards;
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
    for (const Pinboard& incomingBoard : snapshot.pinboards) {
        if (isDeleted(incomingBoard)) {
            continue;
        }
        QList<ClipItem> clips;
        std::copy_if(incomingBoard.items.cbegin(), incomingBoard.items.cend(), std::back_inserter(clips),
                     std::not_fn(isDeleted));
        const auto found = index.constFind(incomingBoard.id);
        if (found == index.cend()) {
            Pinboard added = incomingBoard;
            added.items.clear();
            for (const ClipItem& clip : std::as_const(clips)) {
                added.items.append(preservingImageText(clip, texts));
            }
            index.insert(incomingBoard.id, boards.size());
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
    // The merge keeps identifiers apart within the history and within each pinboard, not across them.
    makeIdentifiersDistinct(mergedHistory, boards, nullptr, nullptr);
    // Compared here, off the main thread: two lists of thousands of clips take long to compare.
    merge.historyChanged = mergedHistory != history;
    merge.pinboardsChanged = boards != memory.pinboards;
    return merge;
}

bool ClipboardStore::applyMerge(Merged merge) {
    const QSet<QString> prunedBefore = m_retentionPrunedRecordNames;
    const QSet<QString> deletedBefore = m_cloudDeletedRecordNames;
    setRetentionPrunedRecordNames(merge.result.retentionPrunedRecordNames.value_or(QSet<QString>()));
    setCloudDeletedRecordNames(merge.result.cloudDeletedRecordNames.value_or(QSet<QString>()));
    if (merge.historyChanged) {
        m_history = std::move(merge.result.history);
        Q_EMIT historyChanged();
    }
    if (merge.pinboardsChanged) {
        m_pinboards = std::move(merge.result.pinboards);
        Q_EMIT pinboardsChanged();
    }
    // Only now: an image file that a trimmed clip shares with an incoming pinboard clip must stay.
    const bool trimmed = trimHistory();

    // A pruned name is forgotten once a clip of that identifier is back. Usually none is pruned, and
    // formatting every identifier of a large history is what would cost here.
    if (!m_retentionPrunedRecordNames.isEmpty()) {
        QSet<QUuid> present;
        present.reserve(m_history.size());
        for (const ClipItem& clip : std::as_const(m_history)) {
            present.insert(clip.id);
        }
        for (const Pinboard& pinboard : std::as_const(m_pinboards)) {
            for (const ClipItem& clip : pinboard.items) {
                present.insert(clip.id);
            }
        }
        QSet<QString> pruned = m_retentionPrunedRecordNames;
        pruned.removeIf([&present](const QString& name) {
            const std::optional<QUuid> id = UuidText::parse(name);
            return id && present.contains(*id) && UuidText::format(*id) == name;
        });
        setRetentionPrunedRecordNames(pruned);
    }

    selectFirst();
    queueMissingImageText(std::nullopt);
    return merge.historyChanged || merge.pinboardsChanged || trimmed || m_retentionPrunedRecordNames != prunedBefore ||
           m_cloudDeletedRecordNames != deletedBefore;
}

void ClipboardStore::mergeExternal(const Snapshot& snapshot) {
    setTrustedSnapshot(true);
    applyMerge(merged(currentSnapshot(), snapshot));
}

void ClipboardStore::mergeInBackground(Snapshot incoming, std::function<void(std::optional<bool>)> then, int attempt) {
    const quint64 version = contentVersion;
    const quint64 generation = saveGeneration;
    const quint64 recording = ++mergeRecording;
    capturedDuringMerge.emplace();
    captureVersionSteps = 0;
    auto shared = std::make_shared<const Snapshot>(std::move(incoming));
    runningMergeVersion = version;
    // Attached through a copy of its own: a merge already done runs the continuation at once, inside
    // then(), and the continuation lets go of runningMerge.
    QFuture<Merged> started =
        QtConcurrent::run([memory = currentSnapshot(), shared] { return merged(memory, *shared); });
    runningMerge = started;
    started.then(this,
                 [this, version, generation, recording, shared, then = std::move(then), attempt](QFuture<Merged> done) {
                     QList<ClipItem> captured;
                     quint64 capturedSteps = 0;
                     if (recording == mergeRecording) {
                         captured = std::exchange(capturedDuringMerge, std::nullopt).value_or(QList<ClipItem>());
                         capturedSteps = std::exchange(captureVersionSteps, 0);
                         // Let go, so that once the result is taken (or dropped) nothing holds the merged lists: the
                         // next copy would otherwise leave a whole copy of the history behind.
                         runningMerge = QFuture<Merged>();
                     }
                     if (generation != saveGeneration || !done.isValid()) {
                         then(std::nullopt);
                         return;
                     }
                     Merged merge = done.takeResult();
                     if (version == contentVersion) {
                         then(applyMerge(std::move(merge)));
                         return;
                     }
                     if (version + capturedSteps == contentVersion) {
                         // Only copies were made meanwhile: they go on top of the merge as they went on memory.
                         const bool changed = applyMerge(std::move(merge));
                         for (const ClipItem& item : std::as_const(captured)) {
                             placeCaptured(item);
                         }
                         then(changed || !captured.isEmpty());
                         return;
                     }
                     // Memory changed otherwise while the worker merged (a deletion, an edit): merged again from what
                     // it holds now; a store that never keeps still for so long gets the merge here.
                     if (attempt < 2) {
                         mergeInBackground(*shared, then, attempt + 1);
                         return;
                     }
                     then(applyMerge(merged(currentSnapshot(), *shared)));
                 });
}
