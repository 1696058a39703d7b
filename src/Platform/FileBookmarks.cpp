#include "Platform/FileBookmarks.h"

#include "Platform/X11/InodeFileBookmarks.h"

#include <QFile>

std::optional<QString> FileBookmarks::localPath(const QUrl& url) {
    const std::optional<QByteArray> path = nativePath(url);
    return path ? std::optional(QFile::decodeName(*path)) : std::nullopt;
}

std::optional<QByteArray> FileBookmarks::nativePath(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // Decoding to text would turn a name that is not UTF-8 into another one.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A decoded NUL would cut the path short at the system call and name another file.
    if (!path.startsWith('/') || path.contains('\0')) {
        return std::nullopt;
    }
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

QUrl FileBookmarks::fileURL(const QByteArray& nativePath) {
    return QUrl::fromEncoded("file://" + nativePath.toPercentEncoding("/"), QUrl::StrictMode);
}

std::shared_ptr<FileBookmarks> FileBookmarks::makeDefault() {
    return std::make_shared<InodeFileBookmarks>();
}
