#pragma once

#include "Platform/FileBookmarks.h"
#include "Util/FileAccessStatus.h"

#include <functional>
#include <memory>

// The five file operations the file-access store is built on, replaceable for tests.
struct FileBookmarkOperations {
    // A bookmark of the URL; absent on failure.
    std::function<std::optional<QByteArray>(const QUrl&)> create;
    // Absent when the bookmark cannot be resolved.
    std::function<std::optional<FileBookmarks::Resolution>(const QByteArray&)> resolve;
    // True when access was started and must later be stopped.
    std::function<bool(const QUrl&)> start;
    std::function<void(const QUrl&)> stop;
    // The URL's status, given whether access to it was started.
    std::function<FileAccessStatus(const QUrl&, bool)> status;

    // Inode bookmarks and the default status rule.
    static FileBookmarkOperations defaults();
    static FileBookmarkOperations over(std::shared_ptr<const FileBookmarks> bookmarks);

    // Readable when it exists and may be read. A file that is not found counts as missing only when
    // the process could have seen it: not sandboxed, access started, or its folder readable.
    static FileAccessStatus defaultStatus(const QUrl& url, bool started);
};
