#include "Store/ClipboardStore.h"

#include "Platform/LocalFiles.h"
#include "Store/StoreJsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <future>
#include <mutex>

#include <malloc.h>

namespace {

// One thread, so saves reach the disk in the order they were taken.
QThreadPool& savePool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// What a store copied since its last save began, for a worker to add to the file while the main
// thread does not answer. Only the copies: a copy of the whole history at every change would cost
// the main thread a scan of the history each time.
struct LatestState {
    std::mutex lock;
    const void* owner = nullptr;
    QString path;
    // Newest first.
    QList<ClipItem> captured;

    static LatestState& slot() {
        static auto* state = new LatestState;
        return *state;
    }
};

} // namespace

void ClipboardStore::handOverCapture(const ClipItem& item) const {
    LatestState& latest = LatestState::slot();
    const std::lock_guard hold(latest.lock);
    if (latest.owner != this) {
        latest.owner = this;
        latest.captured.clear();
    }
    latest.path = trustedSnapshot ? m_storeURL : unsavedSnapshotURL();
    latest.captured.prepend(item);
}

void ClipboardStore::handOverSaveStarted() const {
    LatestState& latest = LatestState::slot();
    const std::lock_guard hold(latest.lock);
    if (latest.owner == this) {
        latest.captured.clear();
    }
}

void ClipboardStore::withdrawLatest() const {
    LatestState& latest = LatestState::slot();
    const std::lock_guard hold(latest.lock);
    if (latest.owner == this) {
        latest.owner = nullptr;
        latest.captured.clear();
    }
}

bool ClipboardStore::writeLatestFromWorker(std::chrono::milliseconds limit) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> written = done->get_future();
    // Behind a write the worker has in hand, so the copies land on the file that write leaves.
    savePool().start([done] {
        LatestState& latest = LatestState::slot();
        const std::lock_guard hold(latest.lock);
        if (latest.captured.isEmpty()) {
            done->set_value(true);
            return;
        }
        QString path = latest.path;
        SnapshotRead read = readSnapshot(path);
        if (const QString side = QFileInfo(path).dir().filePath(QLatin1String(unsavedSnapshotFileName));
            read.unreadable() && path != side) {
            // store.json went bad since (another machine's, half synced): never written over, the
            // copies are kept beside it as a save would.
            path = side;
            read = readSnapshot(path);
        }
        if (read.unreadable()) {
            // Never written over: the copies are lost, as the caller says.
            done->set_value(false);
            return;
        }
        Snapshot snapshot = read.snapshot.value_or(Snapshot{});
        QSet<QUuid> ids;
        for (const ClipItem& clip : std::as_const(latest.captured)) {
            ids.insert(clip.id);
        }
        // A copy of a clip already there moved it to the top under its identifier.
        snapshot.history.removeIf([&ids](const ClipItem& clip) { return ids.contains(clip.id); });
        snapshot.history = latest.captured + snapshot.history;
        done->set_value(writeOwnerOnly(path, snapshot.toJson()));
    });
    return written.wait_for(limit) == std::future_status::ready && written.get();
}

QByteArray ClipboardStore::digest(const QByteArray& data) {
    // Only ever compared within this process, against files we wrote or read; a cryptographic hash
    // took longer than serialising the whole store.
    const std::array<size_t, 2> halves{qHashBits(data.constData(), size_t(data.size()), 0x5157),
                                       qHashBits(data.constData(), size_t(data.size()), 0x6c66)};
    return QByteArray(reinterpret_cast<const char*>(halves.data()), qsizetype(sizeof(halves)));
}

void ClipboardStore::waitForBackgroundSave() {
    // Whatever the worker still has in hand is older than what the caller is about to write.
    ++saveGeneration;
    runningRead.waitForFinished();
    runningMerge.waitForFinished();
    runningWrite.waitForFinished();
}

void ClipboardStore::saveInBackground(bool write) {
    // What the store holds is saved once store.json is read: finishing the read schedules a save.
    if (loading) {
        return;
    }
    if (saveRunning) {
        saveAgain = true;
        saveAgainWrites = saveAgainWrites || write;
        return;
    }
    saveRunning = true;
    saveAgain = false;
    saveAgainWrites = false;
    const quint64 generation = saveGeneration;
    if (trustedSnapshot && !syncMode) {
        if (write) {
            writeInBackground(generation);
        } else {
            backgroundSaveEnded();
        }
        return;
    }
    readMergeAndSave(generation, write);
}

void ClipboardStore::keepAside(const FileStamp& unreadable) {
    unreadableStamp = unreadable;
    setTrustedSnapshot(false);
}

void ClipboardStore::readMergeAndSave(quint64 generation, bool write) {
    // In a shared folder another machine may have written since; a file that could not be read may
    // decode now. Read on the worker, merged off the main thread too, and only then written.
    runningRead = QtConcurrent::run(&savePool(), [path = m_storeURL, known = knownStoreDigest,
                                                  failed = trustedSnapshot ? FileStamp{} : unreadableStamp] {
        return readSnapshot(path, known, failed);
    });
    runningRead.then(this, [this, generation, write](SnapshotRead read) {
        if (generation != saveGeneration) {
            backgroundSaveEnded();
            return;
        }
        if (read.snapshot) {
            mergeInBackground(std::move(*read.snapshot),
                              [this, generation, write, fileDigest = read.digest](std::optional<bool> changed) {
                                  if (!changed) {
                                      backgroundSaveEnded();
                                      return;
                                  }
                                  setTrustedSnapshot(true);
                                  knownStoreDigest = fileDigest;
                                  // Only a merge that changed something writes unasked: two machines that
                                  // share the folder would otherwise answer each other's writes for ever.
                                  if (write || *changed) {
                                      writeInBackground(generation);
                                  } else {
                                      backgroundSaveEnded();
                                  }
                              });
            return;
        }
        if (read.known || (read.missing && trustedSnapshot)) {
            // What memory holds already, or nothing there yet: written from memory.
            setTrustedSnapshot(true);
            if (write) {
                writeInBackground(generation);
            } else {
                backgroundSaveEnded();
            }
            return;
        }
        keepAside(read.stamp);
        if (!write || !hasClipsToKeepAside()) {
            backgroundSaveEnded();
            return;
        }
        runningWrite = writeSnapshotInBackground(unsavedSnapshotURL());
        runningWrite.then(this, [this, generation](const std::optional<QByteArray>& written) {
            if (generation == saveGeneration) {
                unsavedSnapshotPending = unsavedSnapshotPending || written.has_value();
                setSavesFailing(!written);
            }
            backgroundSaveEnded();
        });
    });
}

QFuture<std::optional<QByteArray>> ClipboardStore::writeSnapshotInBackground(const QString& path) {
    handOverSaveStarted();
    return QtConcurrent::run(&savePool(),
                             [snapshot = currentSnapshot(), path, writer = jsonWriter]() -> std::optional<QByteArray> {
                                 std::optional<QByteArray> written;
                                 {
                                     const QByteArray data = writer->toJson(snapshot);
                                     if (writeOwnerOnly(path, data)) {
                                         written = digest(data);
                                     }
                                 }
                                 // Serialising leaves megabytes free in this thread's arena, which glibc would keep.
                                 malloc_trim(0);
                                 return written;
                             });
}

void ClipboardStore::writeInBackground(quint64 generation) {
    deletePendingImages();
    pruneFilePermissions();
    m_ignoreWatchUntil = TimePoint{now().secondsSinceReferenceDate + 1.5};
    runningWrite = writeSnapshotInBackground(m_storeURL);
    runningWrite.then(this, [this, generation](const std::optional<QByteArray>& written) {
        if (generation == saveGeneration) {
            setSavesFailing(!written);
            if (written) {
                saveWritten(*written);
            }
        }
        backgroundSaveEnded();
    });
}

void ClipboardStore::backgroundSaveEnded() {
    saveRunning = false;
    if (saveAgain) {
        saveAgain = false;
        saveInBackground(std::exchange(saveAgainWrites, false));
    }
}

void ClipboardStore::saveWritten(const QByteArray& writtenDigest) {
    knownStoreDigest = writtenDigest;
    if (unsavedSnapshotPending) {
        const QString side = unsavedSnapshotURL();
        if (QFile::remove(side) || !QFileInfo::exists(side)) {
            unsavedSnapshotPending = false;
        }
    }
    Q_EMIT storeDidSave();
}
