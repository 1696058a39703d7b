#pragma once

#include "Models/ClipItem.h"
#include "Models/ClipOCRStatus.h"
#include "Models/ClipSearchFilter.h"
#include "Models/ClipSourceApp.h"
#include "Models/Pinboard.h"
#include "Models/TimePoint.h"
#include "Settings/Model/HistoryRetentionMode.h"
#include "Store/BarSource.h"
#include "Store/ClipContentIndex.h"
#include "Store/ClipSearchIndex.h"
#include "Store/ClipUndoStack.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ClipTextRecognizing;
class QFileSystemWatcher;
class FileAccessStore;
class Settings;
class StoreJsonWriter;

// The one store of history and pinboards, with the Paste Bar's source, search and selection.
// Main thread only. Implementation is split by concern across ClipboardStore*.cpp.
class ClipboardStore : public QObject {
    Q_OBJECT
public:
    // The root of store.json and of the history export.
    struct Snapshot {
        QList<ClipItem> history;
        QList<Pinboard> pinboards;
        std::optional<QSet<QString>> retentionPrunedRecordNames;
        std::optional<QSet<QString>> cloudDeletedRecordNames;

        QByteArray toJson() const;
        static std::optional<Snapshot> fromJson(const QByteArray& data);
    };

    using Clock = std::function<TimePoint()>;

    // Where clips gathered while store.json cannot be read are kept for the user, next to it.
    static constexpr const char* unsavedSnapshotFileName = "store.unsaved.json";
    // A store file larger than this is refused unread, as a file that cannot be read.
    static constexpr qint64 largestStoreFileBytes = qint64(256) * 1024 * 1024;
    // The history's count limit never goes below this, whatever the stored setting says.
    static constexpr int minimumHistoryLimit = 20;
    static constexpr int ageModeHistoryCap = 5000;
    // A save follows the last change after the quiet period, and the first unsaved one at the latest
    // after the longest delay.
    static constexpr int saveQuietPeriodMs = 400;
    static constexpr int saveLongestDelayMs = 1000;

    // The shared store over the data folder the settings choose; made on first use.
    static ClipboardStore& shared();
    // Whether the shared store was made (or set) already.
    static bool hasShared();
    // Replaces the shared store (tests).
    static void setShared(std::unique_ptr<ClipboardStore> store);

    // Without settings the shared settings are read; without a clock the system clock.
    ClipboardStore(const QString& dataDirectory, std::shared_ptr<const ClipTextRecognizing> textRecognizer,
                   bool automaticallyRecognizesImages, FileAccessStore* fileAccessStore, Settings* settings = nullptr,
                   Clock clock = {}, QObject* parent = nullptr);
    ~ClipboardStore() override;

    // Data folders.
    static QString localBase();
    // Starts reading store.json in `dataDirectory` on a thread of its own while the program sets itself
    // up; the first store opened on that folder takes the result when the file is still as it was read.
    static void readAhead(const QString& dataDirectory);
    static std::optional<QString> iCloudBase();
    static bool isSandboxed();
    static bool iCloudAvailable();

    // Capture and lookups.
    void addCaptured(const ClipItem& item);
    void promoteCopiedItem(const ClipItem& item, const TimePoint& date);
    ClipItem independentCopy(const ClipItem& item, const TimePoint& createdAt);
    std::optional<ClipItem> item(const QUuid& id) const;
    QList<ClipItem> contextItems(const ClipItem& clicked) const;
    QList<ClipItem> allItems() const;
    std::optional<QImage> loadImage(const ClipItem& item) const;

    const QList<ClipItem>& history() const { return m_history; }
    void setHistory(const QList<ClipItem>& history);
    const QList<Pinboard>& pinboards() const { return m_pinboards; }
    void setPinboards(const QList<Pinboard>& pinboards);

    // Retention and image files. True when clips were removed.
    bool trimHistory();
    int retentionRemovalCount(HistoryRetentionMode mode, int limit, int days) const;
    void markRetentionPruned(const QList<ClipItem>& items);
    std::optional<QString> storeImageData(const QByteArray& pngData);
    // Writes PNG data as a new "<UUID>.png" in the folder and gives its name. Touches nothing else, so any thread.
    static std::optional<QString> writeImageFile(const QString& imagesDir, const QByteArray& pngData);
    void deleteImageFile(const ClipItem& item);
    QUuid retainQueueImages(const QList<ClipItem>& items);
    void releaseQueueImages(const QUuid& lease);
    void pruneFilePermissions();

    // Store files.
    void scheduleSave();
    bool saveNow();
    // For when the main thread no longer answers (the quit watchdog), from any thread: the save
    // worker adds what was copied since the last save began to the file that save left (store.json,
    // or the side file while store.json cannot be read), once what it is writing now is done. True
    // when there was nothing to write or it reached the disk within `limit`.
    static bool writeLatestFromWorker(std::chrono::milliseconds limit);
    QByteArray exportHistoryJSON() const;
    // The same document built on a worker from the history and pinboards as they are now, in the pool
    // that also writes the export: a quit does not wait for a write to a stalled mount. Main thread.
    QFuture<QByteArray> exportHistoryJSONInBackground() const;
    static QThreadPool& exportPool();
    QString storeURL() const { return m_storeURL; }
    QString imagesDir() const { return m_imagesDir; }
    QString baseDir() const { return m_baseDir; }
    QString unsavedSnapshotURL() const;
    TimePoint ignoreWatchUntil() const { return m_ignoreWatchUntil; }
    bool hasTrustedSnapshot() const { return trustedSnapshot; }
    // store.json is there but could not be read: it is left as it is and clips go to the side file.
    bool storeFileUnreadable() const { return !trustedSnapshot && !loading; }
    // store.json (then the side file) is still being read or merged on a worker: the store started
    // without it and takes it in, merged with what was copied meanwhile, once that ends. Nothing is
    // written to store.json until then.
    bool isLoading() const { return loading; }
    // The last write of the history (store.json, or the side file) did not reach the disk.
    bool savesFailing() const { return m_savesFailing; }
    const QSet<QString>& retentionPrunedRecordNames() const { return m_retentionPrunedRecordNames; }
    const QSet<QString>& cloudDeletedRecordNames() const { return m_cloudDeletedRecordNames; }

    // Paste Bar source, search and filters.
    BarSource source() const { return m_source; }
    void setSource(const BarSource& source);
    BarInputMode barInputMode() const { return m_barInputMode; }
    void setBarInputMode(BarInputMode mode);
    // The search text as typed; the clips shown follow `searchQuery`, which catches up with it.
    QString searchText() const { return m_searchText; }
    QString searchQuery() const { return m_searchQuery; }
    // Both at once.
    void setSearchText(const QString& text);
    // The typed text alone, so the field echoes a key before the search runs; applyTypedSearch()
    // then searches for whatever was typed last.
    void typeSearchText(const QString& text);
    // False when the clips shown already follow the typed text.
    bool applyTypedSearch();
    ClipSearchFilter searchFilter() const { return m_searchFilter; }
    void setSearchFilter(const ClipSearchFilter& filter);
    int barPresentationToken() const { return m_barPresentationToken; }
    void setBarPresentationToken(int token);
    void prepareForBarPresentation();
    QList<ClipItem> visibleItems() const;
    // The same clips as rows of the source's list, without copying any.
    VisibleClips visibleClips() const;
    // Until the search texts of the loaded clips, made on a worker, are in the search.
    bool preparingSearch() const { return searchPending; }
    // Whether the search texts are still shared with the worker that made them (tests).
    bool searchTextsShared() const { return search.tableShared(); }
    QList<ClipItem> sourceItems() const;
    QList<ClipSourceApp> searchSourceApps() const;

    // Paste Bar selection.
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    const QSet<QUuid>& multiSelectedIDs() const { return m_multiSelectedIDs; }
    void setMultiSelectedIDs(const QSet<QUuid>& ids);
    bool selectionIsDragging() const { return m_selectionIsDragging; }
    void setSelectionIsDragging(bool dragging);
    QSet<QUuid> effectiveSelectionIDs() const;
    // The visible clips that are selected, in the order the bar shows them.
    QList<ClipItem> selectedVisibleItems() const;
    static QList<ClipItem> inVisibleOrder(const VisibleClips& visible, const QSet<QUuid>& selection);
    std::optional<ClipItem> selectedItem() const;
    bool isSelected(const QUuid& id) const;
    void selectFirst();
    void replaceSelection(const QSet<QUuid>& ids);
    void toggleSelection(const QUuid& id);
    void extendSelection(const QUuid& id);
    void moveSelection(int step);
    void reconcileMultiSelection();
    void selectCapturedItemIfVisible(const ClipItem& item);

    // Deletion with undo.
    // Removes the clips (by identifier) from the list; undoable for five minutes unless permanently
    // or the deletePermanently setting.
    void deleteItems(const QList<ClipItem>& items, const BarSource& from, bool permanently);
    bool undoLastDelete();
    void forgetDeletions();
    void clearHistory();
    bool hasUndoableDeletion() const { return m_hasUndoableDeletion; }
    // Drops expired deletions and arms the one expiry check for the oldest pending deletion.
    void refreshUndoState();

    // Pinboards.
    Pinboard addPinboard(const QString& name, const QString& colorHex);
    void renamePinboard(const QUuid& boardID, const QString& name);
    void deletePinboard(const QUuid& boardID);
    void saveToPinboard(const ClipItem& item, const QUuid& boardID);
    void removeFromPinboard(const ClipItem& item, const QUuid& boardID);

    // Editing.
    bool updateTextContent(const QString& text, const std::optional<QByteArray>& richTextData, const ClipItem& item,
                           const std::optional<QByteArray>& htmlData = std::nullopt);
    bool updateColorContent(const QString& hex, const ClipItem& item);
    void setTitle(const QString& title, const ClipItem& item);

    static constexpr const char* storeDidSaveNotification = "QuillfenStoreDidSave";

    // Text recognition.
    static constexpr int maximumRunningRecognitions = 2;
    // Idle, processing, complete or failed, for the image the clip shows now.
    ClipOCRStatus ocrStatus(const ClipItem& item) const;
    // The clip's recognised text, recognising it first when needed; absent when the clip is gone,
    // its image changed or recognition failed. `force` recognises again even when text is known.
    QCoro::Task<std::optional<QString>> recognizeText(ClipItem item, bool force);
    // Status by image key ("hash:<sha256>" or "file:<name>"); in memory only.
    const QHash<QString, ClipOCRStatus>& ocrStates() const { return m_ocrStates; }

    // Demonstration clips.
    // Captures the eight sample clips, oldest first, and selects the first visible clip. Demo
    // mode only, once per launch.
    void seedDemo();

    // Sync folder.
    // Moves the store to the sync folder (falling back to the local folder when there is none) or
    // back to the local folder, merging what the new folder's store.json holds.
    void setICloudSync(bool enabled);
    // Whether store.json is being watched for another machine's changes.
    bool isWatchingStoreFile() const { return fileWatch != nullptr; }

Q_SIGNALS:
    void historyChanged();
    void pinboardsChanged();
    void sourceChanged();
    void barInputModeChanged();
    void searchTextChanged();
    // The clips shown may differ: the search they follow changed.
    void searchQueryChanged();
    void searchFilterChanged();
    void barPresentationTokenChanged();
    void selectedIDChanged();
    void multiSelectedIDsChanged();
    void selectionIsDraggingChanged();
    void retentionPrunedRecordNamesChanged();
    void cloudDeletedRecordNamesChanged();
    // "QuillfenStoreDidSave": posted only after store.json was written.
    void storeDidSave();
    void storeFileUnreadableChanged();
    void savesFailingChanged();

    // Deletion with undo.
    void hasUndoableDeletionChanged();
    // Text recognition.
    void ocrStatesChanged();

private:
    // A file as it was when read. A save replaces the file, so it changes the inode even when size
    // and times happen to match; an edit in place changes the times.
    struct FileStamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNanoseconds = 0;
        qint64 changedNanoseconds = 0;

        static FileStamp of(const QString& path);
        bool operator==(const FileStamp&) const = default;
    };

    // What reading store.json (the local one or the sync folder's) or the side file gave.
    struct SnapshotRead {
        std::optional<Snapshot> snapshot;
        bool missing = false;
        // The file holds the content memory already has (the known digest): not decoded again.
        bool known = false;
        QByteArray digest;
        qsizetype size = 0;
        // Taken before reading: a change during the read makes the next check read again.
        FileStamp stamp;

        // There, but it could not be read or decoded: never written over until it decodes and is merged.
        bool unreadable() const { return !snapshot && !missing && !known; }
    };

    // The one reader of store files; any thread, so never the main one for a file of any size. A file
    // still as it was when it failed to read (`failed`) is not read again; one whose content has the
    // `knownDigest` is not decoded.
    static SnapshotRead readSnapshot(const QString& path, const QByteArray& knownDigest, const FileStamp& failed);
    static SnapshotRead readSnapshot(const QString& path);
    struct ReadAhead;
    // The read started ahead for `path`, finished or not, with the file's stamp when it started.
    static std::optional<std::pair<QFuture<SnapshotRead>, FileStamp>> takeReadAhead(const QString& path);
    // Reads the file on the reading thread, with its stamp from before.
    static std::pair<QFuture<SnapshotRead>, FileStamp> startRead(const QString& path);
    // A file larger than this is never read on the main thread, at start or when sync moves the store.
    static constexpr qint64 largestReadOnTheSpotBytes = 1024 * 1024;
    static bool readsOnAWorker(const QString& path);
    static QByteArray digest(const QByteArray& data);
    // Atomic replacement, owner read and write only from the first byte on; false (and logged) when
    // any part did not reach the disk, which leaves the previous file in place.
    static bool writeOwnerOnly(const QString& path, const QByteArray& data);
    static QString contentKey(const ClipItem& item);
    // The fingerprint under which an image clip's recognised text is shared.
    static std::optional<QString> recognitionKey(const ClipItem& item);
    // The clip with the table's recognised text when it has none of its own.
    static ClipItem preservingImageText(ClipItem item, const QHash<QString, QString>& texts);

    const Settings& currentSettings() const;
    void prepareDirectories();
    void load();
    // What a read of store.json gave becomes the store's content.
    void takeRead(SnapshotRead read);
    // The read ahead (or a read of the side file) ended: its content is merged with what memory
    // gathered meanwhile, a large merge on a worker; loading goes on until the side file is in too.
    void finishLoading();
    // A file read while loading, to be merged with memory: store.json (with its digest) or the side file.
    struct LoadMerge {
        Snapshot incoming;
        QByteArray digest;
        bool sideFile = false;
    };
    void mergeWhileLoading(LoadMerge pending);
    // `applied`: whether the worker's merge changed memory; absent when it is still to be merged here.
    void endLoadMerge(std::optional<bool> applied);
    void completeLoading();
    // A merge of at most this many clips in all takes well under the time of a frame: done on the spot.
    static constexpr qsizetype largestMergeOnTheSpot = 2000;
    std::optional<LoadMerge> loadMerge;
    quint64 loadMergeToken = 0;
    bool recoveringSideFile = false;
    bool saveAfterLoading = false;
    // While loading: a save on the calling thread adds memory to the side file instead of waiting.
    bool keepCopiesBesideLoadingFiles();
    // The store goes on without the file until the read ends, then takes it in as at start.
    void loadInBackground(std::pair<QFuture<SnapshotRead>, FileStamp> read);
    // Waits for a read still running, for what cannot go on without it (a save on the calling thread).
    void waitForLoading();
    bool loading = false;
    FileStamp loadingStamp;
    QFutureWatcher<SnapshotRead> loadingWatcher;
    void recoverUnsavedSnapshot();
    void takeUnsavedSnapshot(SnapshotRead read);
    bool hasClipsToKeepAside() const;
    void writeUnsavedSnapshot();
    void setTrustedSnapshot(bool trusted);
    void setSavesFailing(bool failing);
    // Gives every clip whose identifier an earlier one (history first, then the pinboards in order)
    // already carries one of its own; true when any changed.
    bool makeIdentifiersDistinct();
    static bool makeIdentifiersDistinct(QList<ClipItem>& history, QList<Pinboard>& pinboards, bool* historyChanged,
                                        bool* pinboardsChanged);
    Snapshot currentSnapshot() const;
    std::optional<QString> duplicateImageFile(const ClipItem& item);
    void deleteImageFileNamed(const QString& name);
    // What memory holds after a merge, made from copies of both sides on any thread.
    struct Merged {
        Snapshot result;
        bool historyChanged = false;
        bool pinboardsChanged = false;
    };
    static Merged merged(const Snapshot& memory, const Snapshot& incoming);
    // Makes the merge memory's content, then trims and tidies as after any change; true when the
    // content differs from what it was.
    bool applyMerge(Merged merge);
    // Merges a snapshot read from store.json into memory; makes the store trusted.
    void mergeExternal(const Snapshot& snapshot);
    // The same with the merge itself on a worker. `then` hears whether memory changed, or nothing when a
    // save on the calling thread came first; memory that changed meanwhile is merged again.
    void mergeInBackground(Snapshot incoming, std::function<void(std::optional<bool>)> then, int attempt = 0);
    // Counts every change of memory's content, so a merge made from an older copy is not applied.
    quint64 contentVersion = 0;
    quint64 runningMergeVersion = 0;
    // Copies made while a merge runs on a worker (a busy clipboard as the store loads): when they are all
    // that changed, they go on top of its result as they went on memory, and nothing is merged again.
    std::optional<QList<ClipItem>> capturedDuringMerge;
    quint64 captureVersionSteps = 0;
    quint64 mergeRecording = 0;
    // Hands back to the system, a little later and on a worker, what a load freed; once per load.
    void trimFreedMemorySoon();
    bool trimScheduled = false;
    // Queues text recognition for image clips without recognised text (all clips when no list).
    void queueMissingImageText(const std::optional<QList<ClipItem>>& items);
    bool isImageFileReferenced(const QString& name) const;
    // Removes the images set aside in a shared folder that no clip of the merged history names.
    void deletePendingImages();
    void setSelectionAnchorID(const std::optional<QUuid>& id) { selectionAnchorID = id; }
    void setRetentionPrunedRecordNames(const QSet<QString>& names);
    void setCloudDeletedRecordNames(const QSet<QString>& names);
    void forgetCloudDeletion(const QString& recordName);
    TimePoint now() const { return clock ? clock() : TimePoint::now(); }
    // The list the bar's source names, without copying it.
    const QList<ClipItem>& sourceList() const;
    ClipVisibilityRule visibilityRule() const;

    QList<ClipItem> m_history;
    // Puts the clip first in the history, the largest block the program holds: when the front has no
    // room the block grows by a sixteenth with the room at the front, where QList would double it.
    void prependToHistory(ClipItem clip);
    // What a capture does to the history (and to a cloud deletion of the clip); the clip as it now stands.
    ClipItem placeCaptured(const ClipItem& item);
    // The block the history last grew into, to tell the room left at its front; a block QList made
    // since only costs the next capture a growth.
    std::uintptr_t historyBlock = 0;
    qsizetype historyBlockCapacity = 0;
    // Follows captures itself; any other change to the history makes it start again at the next capture.
    ClipContentIndex contentIndex;
    bool capturing = false;
    // Where in the history a clip with the item's content is, or -1.
    qsizetype historyIndexOfContent(const ClipItem& item);
    // Asked from const lookups; holds only prepared texts and the last answer.
    mutable ClipSearchIndex search;
    QList<Pinboard> m_pinboards;
    BarSource m_source;
    BarInputMode m_barInputMode = BarInputMode::cards;
    QString m_searchText;
    QString m_searchQuery;
    ClipSearchFilter m_searchFilter;
    std::optional<QUuid> m_selectedID;
    QSet<QUuid> m_multiSelectedIDs;
    bool m_selectionIsDragging = false;
    std::optional<QUuid> selectionAnchorID;
    int m_barPresentationToken = 0;
    QString m_storeURL;
    QString m_imagesDir;
    QString m_baseDir;
    // The quiet period restarts with every change; the deadline, started by the first unsaved change,
    // keeps a steady stream of changes from putting the save off for ever.
    QTimer saveTimer;
    QTimer saveDeadlineTimer;
    TimePoint m_ignoreWatchUntil{-1e12};
    std::shared_ptr<const ClipTextRecognizing> textRecognizer;
    const bool automaticallyRecognizesImages;
    FileAccessStore* const fileAccessStore;
    Settings* const settings;
    const Clock clock;
    bool trustedSnapshot = false;
    // store.json as it was when it last failed to read; not read again while it stays so.
    FileStamp unreadableStamp;
    bool m_savesFailing = false;
    // A side file holds clips store.json does not have yet; removed after the next good write.
    bool unsavedSnapshotPending = false;
    QHash<QUuid, QSet<QString>> queueImageLeases;
    QHash<QUuid, QSet<QString>> queueFileReferences;
    QSet<QString> m_retentionPrunedRecordNames;
    QSet<QString> m_cloudDeletedRecordNames;

    // Deletion with undo.
    static QList<ClipPlacement> placements(const QSet<QUuid>& ids, const QList<ClipItem>& items,
                                           const BarSource& container);
    // False when the clip or its content is back already; restoredBefore are this undo's own clips.
    bool restore(const ClipPlacement& placement, QList<ClipItem>& items, const QList<QUuid>& restoredBefore);
    void setHasUndoableDeletion(bool value);
    // Adds tombstones for the identifiers no clip or pinboard in memory still carries.
    void markExplicitCloudDeletions(const QList<QUuid>& ids);
    ClipUndoStack undoStack;
    bool m_hasUndoableDeletion = false;
    // Single-shot; made on first use, owned by the store, so it never fires after the store is gone.
    QTimer* undoExpirationWorkItem = nullptr;

    // Pinboards.
    qsizetype pinboardIndex(const QUuid& boardID) const;

    // Editing.
    static bool isWebLink(const QString& text);
    bool updateContent(const ClipItem& item, const std::function<void(ClipItem&)>& transform);
    void removeContentDuplicates(const ClipItem& edited, QList<ClipItem>& items);

    // Text recognition.
    // The identity of a clip's image for recognition; only image clips with a file name have one.
    struct OCRFingerprint {
        QString fileName;
        std::optional<QString> hash;

        static std::optional<OCRFingerprint> of(const ClipItem& item);
        // Clips whose images have the same hash share a key even when their files differ.
        QString key() const;
        bool operator==(const OCRFingerprint&) const = default;
    };
    // One wanted recognition of one key; the token tells its result from a late one.
    struct OCRRequest {
        QUuid token;
        // The clips that want the text, in order of joining, each with the image it showed then.
        QList<std::pair<QUuid, OCRFingerprint>> targets;
    };
    // A suspended caller of recognizeText(); the continuation is called exactly once.
    struct OCRWaiter {
        QUuid id;
        OCRFingerprint fingerprint;
        std::function<void(std::optional<QString>)> continuation;
    };

    std::optional<ClipItem> matchingOCRItem(const QUuid& id, const std::optional<OCRFingerprint>& fingerprint) const;
    bool applyOCRText(const QString& text, const QUuid& id, const OCRFingerprint& fingerprint);
    void enqueueOCR(const ClipItem& item, const OCRFingerprint& fingerprint);
    void startPendingOCR();
    // `text` absent: the recognition failed.
    void finishOCR(const QString& key, const QUuid& token, const std::optional<QString>& text);
    void finishOCRWaiters(const QString& key, const std::optional<QString>& text);
    void setOCRStatus(const QString& key, std::optional<ClipOCRStatus> status);
    // The image file of the clip inside the images folder; absent for a name that could leave it.
    std::optional<QString> imageFilePath(const ClipItem& item) const;

    QHash<QString, OCRRequest> ocrRequests;
    QStringList pendingOCRKeys;
    // Running recognitions by key, holding their tokens; only counted, never cancelled.
    QHash<QString, QUuid> ocrTasks;
    QHash<QString, QList<OCRWaiter>> ocrWaiters;
    QHash<QString, ClipOCRStatus> m_ocrStates;

    // Saving. A debounced save serialises a snapshot and writes it on a worker; saveNow() waits for
    // that worker and writes on the calling thread (quit, sync moves).
    // `write` false: only merges what another machine wrote, and writes only when that changed memory.
    void saveInBackground(bool write = true);
    void writeInBackground(quint64 generation);
    // While store.json cannot be read, and in a shared folder: reads it on the worker, then merges it
    // (off the main thread too) and writes, or keeps the clips in the side file while it cannot be read.
    void readMergeAndSave(quint64 generation, bool write);
    // Keeps the file as it is: clips go to the side file from now on.
    void keepAside(const FileStamp& unreadable);
    bool saveAgainWrites = false;
    QFuture<std::optional<QByteArray>> writeSnapshotInBackground(const QString& path);
    void backgroundSaveEnded();
    void waitForBackgroundSave();
    // What writeLatestFromWorker adds to the file: each copy, until a save that holds it begins.
    void handOverCapture(const ClipItem& item) const;
    void handOverSaveStarted() const;
    void withdrawLatest() const;
    // After store.json holds `writtenDigest`: the side file goes and observers hear of it.
    void saveWritten(const QByteArray& writtenDigest);
    QFuture<SnapshotRead> runningRead;
    QFuture<Merged> runningMerge;
    QFuture<std::optional<QByteArray>> runningWrite;
    bool saveRunning = false;
    bool saveAgain = false;
    // Raised by a save on the calling thread: a worker's older result then counts for nothing.
    quint64 saveGeneration = 0;
    // Writes store.json; shared with the save worker.
    std::shared_ptr<StoreJsonWriter> jsonWriter;
    // A 128-bit fingerprint of the store.json content memory already holds: a change to that content is our own.
    QByteArray knownStoreDigest;
    // Watching a folder shared with other machines.
    bool syncMode = false;
    QSet<QString> pendingImageDeletions;

    // The first key typed after loading finds every search text made: a worker makes them.
    void prepareSearchInBackground();
    void adoptPreparedSearch();
    // Owned here, so a store gone before the worker ends hears nothing of it.
    QFutureWatcher<ClipSearchIndex::Table> searchWatcher;
    bool searchPending = false;

    // Demonstration clips.
    // Set once the samples are seeded: such a store never moves to or watches the sync folder.
    bool holdsDemoClips = false;

    // Sync folder.
    void startWatching();
    void stopWatching();
    void storeFileChanged();
    static void copyImages(const QString& source, const QString& destination);
    // A clip from elsewhere that reuses an identifier of a different clip gets one derived from
    // its identifier and content, the same on every machine.
    static QUuid distinctIdentifier(const ClipItem& item);

    QFileSystemWatcher* fileWatch = nullptr;
    friend class ClipboardStoreSyncTest;
};
