#include "Util/FileBookmarkOperations.h"

#include "Platform/FileBookmarks.h"
#include "Util/DataFolders.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool readable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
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
    const std::optional<QString> path = FileBookmarks::localPath(url);
    if (!path) {
        return FileAccessStatus::requiresAuthorization;
    }
    struct stat info {};
    if (::stat(QFile::encodeName(*path).constData(), &info) == 0) {
        return readable(*path) ? FileAccessStatus::accessible : FileAccessStatus::requiresAuthorization;
    }
    const int error = errno;
    const bool visible = !DataFolders::isSandboxed() || started || readable(parentOf(*path));
    return error == ENOENT && visible ? FileAccessStatus::missing : FileAccessStatus::requiresAuthorization;
}
