#include "Platform/FileBookmarks.h"

#include "Platform/X11/InodeFileBookmarks.h"

std::optional<QString> FileBookmarks::localPath(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    QString path = url.path(QUrl::FullyDecoded);
    // A decoded NUL would cut the path short at the system call and name another file.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) {
        return std::nullopt;
    }
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

std::shared_ptr<FileBookmarks> FileBookmarks::makeDefault() {
    return std::make_shared<InodeFileBookmarks>();
}
