#pragma once

#include <QList>
#include <QUrl>
#include <functional>
#include <mutex>

// Access to the files of one file clip, held open until ended. Ending happens exactly once, by
// end() or by destruction, whichever comes first, and may happen on any thread.
class FileAccessLease {
public:
    FileAccessLease(QList<QUrl> urls, std::function<void()> stop);
    ~FileAccessLease();
    FileAccessLease(const FileAccessLease&) = delete;
    FileAccessLease& operator=(const FileAccessLease&) = delete;

    // One URL per requested path, in request order; read the files through these, not the clip's strings.
    const QList<QUrl>& urls() const { return m_urls; }

    void end();

private:
    const QList<QUrl> m_urls;
    std::mutex lock;
    std::function<void()> stop;
};
