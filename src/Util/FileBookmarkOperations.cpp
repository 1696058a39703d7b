/*
 * Wraps one shared bookmark object in lambdas and pairs them with a status rule that asks the file
 * system directly. Each lambda holds its own reference to the object, so copies of the operations
 * keep it alive.
 */
#include "Util/FileBookmarkOperations.h"

#include "Platform/FileBookmarks.h"
#include "Util/DataFolders.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool readable(const QByteArray& path) {
    return ::access(path.constData(), R_OK) == 0;
}

// "/home/a" gives "/home"; "/a", with its slash at 0, gives "/", as does a path with no slash.
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

FileBookmarkOperations FileBookmarkOperations::defaults() {
    return over(FileBookmarks::makeDefault());
}

FileBookmarkOperations FileBookmarkOperations::over(std::shared_ptr<const FileBookmarks> bookmarks) {
    return {
        [bookmarks](const QUrl& url) { return bookmarks->create(url); },
        [bookmarks](const QByteArray& data) { return bookmarks->resolve(data); },
        [bookmarks](const QUrl& url) { return bookmarks->startAccess(url); },
        [bookmarks](const QUrl& url) { bookmarks->stopAccess(url); },
        &FileBookmarkOperations::defaultStatus,
    };
}

FileAccessStatus FileBookmarkOperations::defaultStatus(const QUrl& url, bool started) {
    const std::optional<QByteArray> path = FileBookmarks::nativePath(url);
    if (!path) {
        return FileAccessStatus::requiresAuthorization;
    }
    struct stat info {};
    if (::stat(path->constData(), &info) == 0) {
        return readable(*path) ? FileAccessStatus::accessible : FileAccessStatus::requiresAuthorization;
    }
    // Taken before the next line, whose access() call can overwrite errno. Any error but ENOENT,
    // such as EACCES, ends as requiresAuthorization.
    const int error = errno;
    const bool visible = !DataFolders::isSandboxed() || started || readable(parentOf(*path));
    return error == ENOENT && visible ? FileAccessStatus::missing : FileAccessStatus::requiresAuthorization;
}
