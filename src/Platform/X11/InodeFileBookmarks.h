#pragma once

#include "Platform/FileBookmarks.h"

// Bookmarks that record a file's path with its device and inode. Files here carry no access scope,
// so starting access starts nothing.
class InodeFileBookmarks : public FileBookmarks {
public:
    std::optional<QByteArray> create(const QUrl& url) const override;
    std::optional<Resolution> resolve(const QByteArray& bookmark) const override;
    bool startAccess(const QUrl& url) const override;
    void stopAccess(const QUrl& url) const override;
};
