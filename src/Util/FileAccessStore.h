#pragma once

#include "Util/FileAccessError.h"
#include "Util/FileAccessLease.h"
#include "Util/FileBookmarkOperations.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

// Keeps a bookmark for every file the user copied, so the files of file clips stay usable later,
// and hands out leases while they are read. The bookmarks persist in "file-access.json".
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

    // Told once, as the store loads, that file-access.json is there but could not be read: where it
    // now is (moved aside, `moved`) or that it was left in its place, which saves then never replace.
    using Tell = std::function<void(const QString& path, bool moved)>;

    // Loads the bookmarks from "file-access.json" in the folder; the folder is made on the first save.
    explicit FileAccessStore(const QString& folder,
                             FileBookmarkOperations operations = FileBookmarkOperations::defaults(), Tell tell = {});

    // Fails with invalidURL or unavailable(status); every access it started is stopped again then. The
    // entries past the checked part are only read as file URLs and handed on as they are.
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
    void load();
    std::optional<FileAccessError> save(const Bookmarks& replacement);

    const QString m_storagePath;
    const FileBookmarkOperations operations;
    const Tell tell;
    Bookmarks bookmarks;
    // An unreadable file that could not be moved aside stays where saves would go.
    bool savesRefused = false;
};
