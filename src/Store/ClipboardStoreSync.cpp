#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Models/WebLink.h"
#include "Platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QUrl>

void ClipboardStore::setICloudSync(bool enabled) {
    waitForLoading();
    // Whatever the worker reads or writes belongs to the folder being left.
    waitForBackgroundSave();
    stopWatching();
    // Sample clips never reach a folder shared with other machines.
    const bool useSyncFolder = enabled && !holdsDemoClips;
    const QString folder = QDir::cleanPath(useSyncFolder ? iCloudBase().value_or(localBase()) : localBase());
    const QString images = QDir(folder).filePath(QStringLiteral("images"));
    const QString store = QDir(folder).filePath(QStringLiteral("store.json"));
    LocalFiles::makeOwnerOnlyFolder(images);
    copyImages(m_imagesDir, images);
    m_baseDir = folder;
    m_imagesDir = images;
    m_storeURL = store;
    prepareDirectories();
    if (readsOnAWorker(store)) {
        // Merged with memory once read, as a store.json read ahead at start; written only then.
        loadInBackground(startRead(store));
    } else {
        const SnapshotRead read = readSnapshot(store);
        if (read.snapshot) {
            // Written when the folder's file is not already what memory now holds, also when the merge
            // itself changed nothing: the file may lack clips this machine has.
            mergeExternal(*read.snapshot);
            knownStoreDigest = read.digest;
            if (currentSnapshot().toJson() != read.snapshot->toJson()) {
                saveNow();
            }
        } else {
            // A missing file is created from memory; one that cannot be read is never written over.
            if (!read.missing) {
                unreadableStamp = read.stamp;
            }
            setTrustedSnapshot(trustedSnapshot && read.missing);
            saveNow();
        }
    }
    if (enabled) {
        startWatching();
    }
}

void ClipboardStore::startWatching() {
    stopWatching();
    if (holdsDemoClips) {
        return;
    }
    syncMode = true;
    auto* watcher = new QFileSystemWatcher(this);
    if (watcher->addPath(m_storeURL)) {
        connect(watcher, &QFileSystemWatcher::fileChanged, this, &ClipboardStore::storeFileChanged);
    } else if (watcher->addPath(m_baseDir)) {
        // No store.json yet (another machine has not written, or the service has not brought it):
        // the folder tells when it arrives.
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (QFileInfo(m_storeURL).isFile()) {
                storeFileChanged();
            }
        });
    } else {
        delete watcher;
        return;
    }
    fileWatch = watcher;
}

void ClipboardStore::stopWatching() {
    syncMode = false;
    if (!fileWatch) {
        return;
    }
    // The watcher may be delivering the event that brought us here.
    fileWatch->disconnect(this);
    fileWatch->deleteLater();
    fileWatch = nullptr;
}

void ClipboardStore::storeFileChanged() {
    // Read, merged and (when that changed memory) written by the save worker, after any save in hand:
    // our own write, or a file merged already, has the content we know and is not decoded again. A
    // file that does not decode (half synced, damaged) is left as it is and clips go beside it.
    saveInBackground(false);
    // A replaced store.json is a new file: follow the one now at the path.
    startWatching();
}

void ClipboardStore::deletePendingImages() {
    const QSet<QString> names = std::exchange(pendingImageDeletions, {});
    for (const QString& name : names) {
        if (!isImageFileReferenced(name)) {
            QFile::remove(QDir(m_imagesDir).filePath(name));
        }
    }
}

void ClipboardStore::markExplicitCloudDeletions(const QList<QUuid>& ids) {
    QSet<QUuid> present;
    for (const ClipItem& clip : allItems()) {
        present.insert(clip.id);
    }
    for (const Pinboard& pinboard : std::as_const(m_pinboards)) {
        present.insert(pinboard.id);
    }
    QSet<QString> names = m_cloudDeletedRecordNames;
    for (const QUuid& id : ids) {
        if (!present.contains(id)) {
            names.insert(UuidText::format(id));
        }
    }
    setCloudDeletedRecordNames(names);
}

void ClipboardStore::copyImages(const QString& source, const QString& destination) {
    const QDir from(source);
    if (!from.exists()) {
        return;
    }
    const QFileInfoList entries = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Only image files of our own naming, and never through a link to somewhere else.
        if (entry.suffix() != QLatin1String("png") || !ClipItem::isValidImageFileName(entry.fileName()) ||
            entry.isSymLink() || !entry.isFile()) {
            continue;
        }
        const QString target = QDir(destination).filePath(entry.fileName());
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            continue;
        }
        if (const auto read = LocalFiles::readRegularFile(entry.filePath()); read.data) {
            writeOwnerOnly(target, *read.data);
        }
    }
}

bool ClipboardStore::isWebLink(const QString& text) {
    return ::isWebLink(text);
}

QUuid ClipboardStore::distinctIdentifier(const ClipItem& item) {
    static const QUuid space = QUuid::fromString(QStringLiteral("{6E0B2C51-3C0F-4F5B-9D3A-1F7C0E5A9B42}"));
    return QUuid::createUuidV5(space, UuidText::format(item.id) + QLatin1Char('\n') + contentKey(item));
}
