#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// Remembered references to files the user handed to the program. A bookmark names a file by its
// location and its identity, so resolving it tells whether the file at that location is still the
// one that was remembered.
class FileBookmarks {
public:
    struct Resolution {
        QUrl url;
        // The file at the location is not the remembered one any more: make the bookmark again.
        bool stale = false;
    };

    virtual ~FileBookmarks() = default;

    // Absent when the URL names no local file that exists.
    virtual std::optional<QByteArray> create(const QUrl& url) const = 0;
    // Absent when the bookmark does not decode or its file can no longer be found.
    virtual std::optional<Resolution> resolve(const QByteArray& bookmark) const = 0;
    // True when access was started and must later be stopped.
    virtual bool startAccess(const QUrl& url) const = 0;
    virtual void stopAccess(const QUrl& url) const = 0;

    // The absolute local path of a file URL on this machine (no host other than "localhost"), with
    // trailing slashes removed; absent for anything else (a relative path, an embedded NUL).
    // Shown and handed to Qt as the file system's bytes decode; a name that is not UTF-8 loses bytes here, so
    // whatever reaches the file system takes nativePath().
    static std::optional<QString> localPath(const QUrl& url);
    // The same path as the file system names it: the URL's bytes, percent-encoding undone, however they decode.
    static std::optional<QByteArray> nativePath(const QUrl& url);
    // The file URL of a path the file system gave, every byte kept.
    static QUrl fileURL(const QByteArray& nativePath);

    // This system's bookmarks: a file's path with its device and inode.
    static std::shared_ptr<FileBookmarks> makeDefault();
};
