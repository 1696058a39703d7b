/*
 * Writes, reads and sets aside single files with POSIX calls, so that a reader of a path meets the
 * old content or the new, never half of it. A write goes from the mayReplace check to a synced
 * temporary file in the same folder, then a rename over the path, then a sync of the folder.
 * copyAside uses the same temporary file but gives it a free name through moveAside, which
 * keepAside shares. Folders are created from the top down with owner-only modes. Errors travel
 * through errno, so it is read or saved before another call can change it.
 */
#include "Platform/LocalFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace LocalFiles {

namespace {

// Names only the last part of the path, as in "write notes.txt: No space left on device". The
// error number is a parameter because clean-up calls may have changed errno by now.
QString failure(const char* step, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(step), QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error)));
}

// Only the durability of the rename depends on this; the file's bytes are on the disk already.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Both the writer and removeLeftoverTemporaries build on this prefix; if they differed, leftovers
// would no longer be found.
QString temporaryPrefix(const QString& fileName) {
    return QLatin1Char('.') + fileName + QLatin1Char('.');
}

// Recurses to the parent before making the folder itself: for /a/b/c with only /a present, b is
// made first and then c.
bool createMissingFolders(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    // A dangling link does not count as existing, so isSymLink is asked as well; either way the
    // name is taken by something that is no folder.
    if (info.exists() || info.isSymLink()) {
        return false;
    }
    const QString parent = info.path();
    // The root is its own parent, which ends the recursion.
    if (parent != path && !createMissingFolders(parent)) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0) {
        // Another process may have made the folder since the check above; that is as good as
        // having made it here.
        return errno == EEXIST && QFileInfo(path).isDir();
    }
    // mkdir's mode passes through the umask.
    setModeWithoutFollowing(path, 0700);
    return true;
}

} // namespace

SystemCalls SystemCalls::real() {
    return {[](int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); },
            [](int fd) { return ::fsync(fd); }, [](const char* from, const char* to) { return ::rename(from, to); }};
}

Found look(const QString& path, qint64 limit) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // Nothing there, or a link to nothing; a path that cannot be looked at counts as something else.
        return errno == ENOENT ? Found::nothing : Found::other;
    }
    if (!S_ISREG(status.st_mode)) {
        return Found::other;
    }
    // A file of exactly the limit is still regular; with a limit of 10, only 11 bytes or more are
    // too large.
    return status.st_size > limit ? Found::tooLarge : Found::regular;
}

bool mayReplace(const QString& path) {
    // No size exceeds the default limit, so tooLarge cannot come back here and only Found::other
    // refuses.
    const Found found = look(path);
    return found == Found::nothing || found == Found::regular;
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& data, mode_t mode) {
    return writeAtomically(path, data, mode, SystemCalls::real());
}

namespace {

// A new hidden file beside `path` that holds the bytes, synced to the disk: its name, else why not.
std::variant<QByteArray, QString> writeTemporary(const QString& path, const QByteArray& data, mode_t mode,
                                                 const SystemCalls& calls) {
    const QFileInfo info(path);
    // The temporary file has to share the target's folder, since rename cannot move a file between
    // file systems.
    const QByteArray folder = QFile::encodeName(info.path());
    // Hidden, so that a file left by a crash never looks like one of the program's own.
    QByteArray temporary = folder + "/" + QFile::encodeName(temporaryPrefix(info.fileName())) + "XXXXXX";
    // mkostemp overwrites the six X characters in place, so `temporary` holds the real name from
    // here on.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure("create", path, errno);
    }
    // Shared way out for every failure after creation: closes the file if still open, removes it
    // and words the reason. The error arrives by value, so close and unlink cannot disturb it.
    const auto discard = [&](const char* step, int error) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.constData());
        return failure(step, path, error);
    };
    // mkostemp creates the file owner-only; fchmod then gives the exact mode, which the umask does
    // not touch.
    if (::fchmod(fd, mode) != 0) {
        return discard("chmod", errno);
    }
    const char* bytes = data.constData();
    size_t left = size_t(data.size());
    // write may accept fewer bytes than offered, so the loop goes on from where it stopped: 10
    // bytes of which 4 are taken leave 6 for the next round.
    while (left > 0) {
        const ssize_t written = calls.write(fd, bytes, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return discard("write", errno);
        }
        // Zero bytes accepted without an error would repeat for ever, so it is reported as a full
        // disk.
        if (written == 0) {
            return discard("write", ENOSPC);
        }
        bytes += written;
        left -= size_t(written);
    }
    // Must come before the rename; otherwise a crash could leave the new name pointing at content
    // that never reached the disk.
    if (calls.fsync(fd) != 0) {
        return discard("sync", errno);
    }
    const int closed = ::close(fd);
    // Cleared before the result is looked at, because the descriptor must not be closed a second
    // time by discard.
    fd = -1;
    if (closed != 0) {
        return discard("close", errno);
    }
    return temporary;
}

} // namespace

std::optional<QString> writeAtomically(const QString& path, const QByteArray& data, mode_t mode,
                                       const SystemCalls& calls) {
    if (!mayReplace(path)) {
        return QStringLiteral("%1 is not a regular file and is left as it is").arg(QFileInfo(path).fileName());
    }
    const auto written = writeTemporary(path, data, mode, calls);
    if (const auto* error = std::get_if<QString>(&written)) {
        return *error;
    }
    const QByteArray& temporary = std::get<QByteArray>(written);
    if (calls.rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.constData());
        return failure("rename", path, error);
    }
    syncFolder(QFile::encodeName(QFileInfo(path).path()));
    return std::nullopt;
}

void removeLeftoverTemporaries(const QString& path, std::chrono::seconds age) {
    const QFileInfo info(path);
    const QString prefix = temporaryPrefix(info.fileName());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-age.count());
    // The six question marks match the six characters that mkostemp filled in, and QDir::Hidden is
    // needed because the names start with a dot.
    const QStringList names =
        QDir(info.path()).entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray leftover = QFile::encodeName(QDir(info.path()).filePath(name));
        struct stat status {};
        // Only regular files of our own naming: a link would point at something that is not ours.
        if (::lstat(leftover.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            QDateTime::fromSecsSinceEpoch(status.st_mtime, Qt::UTC) < before) {
            ::unlink(leftover.constData());
        }
    }
}

ReadResult readRegularFile(const QString& path, qint64 limit) {
    ReadResult result;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a pipe in the file's place cannot hold the caller.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat link {};
        // lstat looks at the name itself, so a dangling link counts as present. ENOTDIR means that
        // a parent in the path is no folder, so nothing can be there either.
        result.missing = ::lstat(name.constData(), &link) != 0 && (errno == ENOENT || errno == ENOTDIR);
        return result;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the answer is about the very file that is read
    // below.
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode) || status.st_size > limit) {
        result.notRegular = !S_ISREG(status.st_mode);
        result.tooLarge = !result.notRegular;
        ::close(fd);
        return result;
    }
    QByteArray content;
    content.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        // Room for one byte past the limit shows that a file has grown: with a limit of 10 and 8
        // bytes held, up to 3 are read, and 11 in total means too large. Room stays at least 1
        // here, so a read of 0 can only mean the end.
        const qint64 room = limit + 1 - qint64(content.size());
        const ssize_t got = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof(buffer)), room)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return result;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, got);
        if (qint64(content.size()) > limit) {
            result.tooLarge = true;
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    // Set only after the end was reached; an empty file therefore gives empty data, not absent
    // data.
    result.data = std::move(content);
    return result;
}

namespace {

QString asideSuffix(const QFileInfo& info) {
    return info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
}

// Moves `from` to a free name of keepAside's naming beside `path`.
std::optional<QString> moveAside(const QByteArray& from, const QString& path, const QString& tag) {
    // For settings.json and the tag "old" the names tried are settings.old-20300102-030405.json,
    // then settings.old-20300102-030405-2.json, and so on up to -100.
    const QFileInfo info(path);
    const QString suffix = asideSuffix(info);
    const QString stem = QStringLiteral("%1/%2.%3-%4")
                             .arg(info.path(), info.completeBaseName(), tag,
                                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString aside = stem + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + suffix;
        const QByteArray to = QFile::encodeName(aside);
        // RENAME_NOREPLACE makes the check for a free name and the move one step, failing with
        // EEXIST when the name is taken.
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: look first, which is enough for a folder only we write in.
            struct stat taken {};
            if (::lstat(to.constData(), &taken) == 0) {
                // Set by hand so that the check below treats this like a refused renameat2 and
                // tries the next number.
                errno = EEXIST;
            } else {
                moved = ::rename(from.constData(), to.constData());
            }
        }
        if (moved == 0) {
            syncFolder(QFile::encodeName(info.path()));
            return aside;
        }
        // Only a taken name is worth another attempt; other errors would come back for each
        // number.
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> keepAside(const QString& path, const QString& tag) {
    return moveAside(QFile::encodeName(path), path, tag);
}

std::optional<QString> copyAside(const QString& path, const QString& tag, const QByteArray& data, mode_t mode) {
    const QFileInfo info(path);
    const QDir folder(info.path());
    // Only the program's own copies: regular files of that naming, never a link.
    const QStringList earlier =
        folder.entryList({QStringLiteral("%1.%2-*%3").arg(info.completeBaseName(), tag, asideSuffix(info))},
                         QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : earlier) {
        const QString copy = folder.filePath(name);
        // The size comparison spares reading files that cannot match, and the limit stops a file
        // that grows meanwhile.
        if (QFileInfo(copy).size() == data.size() && readRegularFile(copy, data.size()).data == data) {
            return copy;
        }
    }
    // Written in full under a temporary name first, so that a half-written copy never carries a
    // name that a later search would match.
    const auto written = writeTemporary(path, data, mode, SystemCalls::real());
    const QByteArray* temporary = std::get_if<QByteArray>(&written);
    if (!temporary) {
        return std::nullopt;
    }
    const std::optional<QString> copy = moveAside(*temporary, path, tag);
    if (!copy) {
        ::unlink(temporary->constData());
    }
    return copy;
}

bool makeOwnerOnlyFolder(const QString& path) {
    if (!createMissingFolders(path)) {
        return false;
    }
    // Also tightens a folder that existed before. The result is not used, because a link to a
    // folder is refused here yet still counts as success.
    setModeWithoutFollowing(path, 0700);
    return true;
}

bool setModeWithoutFollowing(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail on a link, and fchmod then acts on the opened object even if the
    // name changes meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const bool changed = ::fchmod(fd, mode) == 0;
        ::close(fd);
        return changed;
    }
    // A file the owner may not read can still be changed by name, once it is known not to be a link.
    struct stat link {};
    // errno still comes from open and must be tested before lstat runs. A link fails there with
    // ELOOP, not EACCES, and so ends here.
    if (errno != EACCES || ::lstat(name.constData(), &link) != 0 || S_ISLNK(link.st_mode)) {
        return false;
    }
    return ::chmod(name.constData(), mode) == 0;
}

} // namespace LocalFiles
