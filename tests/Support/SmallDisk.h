#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A tiny tmpfs mounted on a throw-away folder, so that a test can run the disk full. Mounting
// needs root (or a user namespace); a test skips when `mounted()` is false.
class SmallDisk {
public:
    explicit SmallDisk(const char* size = "size=64k") {
        if (folder.isValid()) {
            m_mounted = ::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, size) == 0;
        }
    }
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return folder.path(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }

    // Fills what is left of the disk with one file; true when the disk is full afterwards.
    bool fill(const QString& name = QStringLiteral(".filler")) const {
        const int fd = ::open(QFile::encodeName(filePath(name)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(4096, 'f');
        bool full = false;
        // Whole blocks first, then single bytes for the tail of the last block.
        for (qsizetype chunk : {block.size(), qsizetype(1)}) {
            while (::write(fd, block.constData(), size_t(chunk)) > 0) {
            }
            full = errno == ENOSPC;
        }
        ::close(fd);
        return full;
    }

    void release(const QString& name = QStringLiteral(".filler")) const { QFile::remove(filePath(name)); }

    // Mounts the disk again read-only, or writable: writes then fail for everyone, root included.
    bool setReadOnly(bool readOnly) const {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return m_mounted &&
               ::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", flags, nullptr) == 0;
    }

private:
    QTemporaryDir folder;
    bool m_mounted = false;
};
