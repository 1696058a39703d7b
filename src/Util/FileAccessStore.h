#pragma once

#include "Platform/LocalFiles.h"
#include "Util/FileAccessError.h"
#include "Util/FileAccessLease.h"
#include "Util/FileBookmarkOperations.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Keeps a bookmark for every file the user copied, so the files of file clips stay usable later,
// and hands out leases while they are read. The bookmarks persist in "file-access.json", which is
// read off the main thread; until it has been read, changes are held and nothing is written.
// Main thread only.
class FileAccessStore {
public:
    struct LeaseResult {
        std::shared_ptr<FileAccessLease> lease;
        // Set exactly when no lease was handed out.
        std::optional<FileAccessError> error;
    };

    // A copy may name any number of files. Only the first this many of a clip get the work that touches
    // the file system (bookmarks, access checks, their prompts); the others are used as they are named.
    static constexpr qsizetype checkedFiles = 1000;
    // The part of a clip's file list that gets that work.
    template <typename List> static List checkedPart(const List& files) {
        return files.first(std::min(files.size(), checkedFiles));
    }

    // The store over file-access.json in the local data folder, made on first use.
    static FileAccessStore& shared();

    // A bookmark takes a few hundred bytes: this holds about 300,000 of them, far more than the files of
    // any history. A larger file is left as it is, unread.
    static constexpr qint64 largestFileBytes = 64 * 1024 * 1024;

    // What became of a file-access.json that is there but could not be read.
    enum class Kept {
        // Moved aside to the path told; saves go to a fresh file.
        movedAside,
        // Left in its place (not a regular file, or it could not be moved); saves never replace it.
        leftInPlace,
        // Larger than largestFileBytes: left in its place, unread; saves never replace it.
        tooLarge,
    };
    // Told once, when the store has read its file (or found it cannot).
    using Tell = std::function<void(const QString& path, Kept kept)>;
    // Reads the file with a size limit. Runs on a worker thread.
    using Reader = std::function<LocalFiles::ReadResult(const QString& path, qint64 limit)>;

    // Starts reading "file-access.json" in the folder on a worker; a missing file is known at once. The folder
    // is made on the first save.
    explicit FileAccessStore(const QString& folder,
                             FileBookmarkOperations operations = FileBookmarkOperations::defaults(), Tell tell = {},
                             Reader reader = &LocalFiles::readRegularFile);
    ~FileAccessStore();
    FileAccessStore(const FileAccessStore&) = delete;
    FileAccessStore& operator=(const FileAccessStore&) = delete;

    // Whether file-access.json has been read, or found missing or unusable.
    bool isLoaded() const { return loaded; }
    // Runs `then` on the main thread once the store is loaded (at once when it is), unless `context` has gone.
    void whenLoaded(QObject* context, std::function<void()> then);
    // Runs the event loop, without user input, until the store is loaded or `longest` has passed: modal, as
    // a prompt is. True when loaded.
    bool waitUntilLoaded(std::chrono::milliseconds longest);

    // Fails with invalidURL or unavailable(status); every access it started is stopped again then. The
    // entries past the checked part are only read as file URLs and handed on as they are. Before the load,
    // without the saved bookmarks.
    LeaseResult beginAccess(const QStringList& fileURLStrings);
    FileAccessStatus status(const QString& fileURLString);
    void remember(const QList<QUrl>& urls);
    // The bookmarks of the files of the URLs' checked part. Reads only the file system, so it may run on any thread
    // while the store lives; keep() then adds them on the main thread.
    QHash<QString, QByteArray> bookmarksOf(const QList<QUrl>& urls) const;
    void keep(const QHash<QString, QByteArray>& made);
    // Forgets the bookmark of every path none of the strings names.
    void retainOnly(const QSet<QString>& fileURLStrings);
    // Saves a bookmark of the file the user chose under the clip's own path. Fails with differentFile,
    // unavailable(status) or persistence.
    std::optional<FileAccessError> restoreAccess(const QUrl& expected, const QUrl& selected);
    std::optional<FileAccessError> removeAll();

    QString storagePath() const { return m_storagePath; }

    // The key of a bookmark: the URL's path with "." and ".." pieces applied textually and empty
    // pieces and trailing slashes dropped; no link is followed and letter case is kept. A path that
    // is not UTF-8 is keyed by its file URL instead, so that its bytes tell it apart.
    static QString standardizedPath(const QUrl& url);

    // Bookmark data by standardized path.
    using Bookmarks = QHash<QString, QByteArray>;
    // The file's form: a JSON object of Base64 strings. None for anything else, as a whole.
    static std::optional<Bookmarks> decode(const QByteArray& json);
    static QByteArray encode(const Bookmarks& bookmarks);

private:
    // Returns whether it changed anything.
    using Edit = std::function<bool(Bookmarks&)>;
    static bool insert(Bookmarks& working, const Bookmarks& made);

    void load(const Reader& reader);
    void adopt(const LocalFiles::ReadResult& read, std::optional<Bookmarks> decoded);
    // Applies the edit and saves; before the load, holds it to apply over what the file holds.
    std::optional<FileAccessError> change(const Edit& edit);
    std::optional<FileAccessError> save(const Bookmarks& replacement);

    const QString m_storagePath;
    const FileBookmarkOperations operations;
    const Tell tell;
    Bookmarks bookmarks;
    bool loaded = false;
    // Changes made before the load, in their order.
    QList<Edit> heldEdits;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    // Receives the load's result; it dies with the store, and the result with it.
    std::unique_ptr<QObject> receiver;
    // An unreadable file that could not be moved aside stays where saves would go.
    bool savesRefused = false;
};
