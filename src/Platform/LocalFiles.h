#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>

#include <sys/types.h>

// The program's own files: replaced whole or not at all, read only when they are regular files,
// and made owner-only without following a link to somewhere else.
namespace LocalFiles {

// The calls a write goes through; tests hand in failing ones.
struct SystemCalls {
    std::function<ssize_t(int fd, const void* bytes, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;

    static SystemCalls real();
};

// What is at `path`, through links, looked at without opening it, so that it cannot block.
enum class Found {
    // Nothing, or a link to nothing.
    nothing,
    regular,
    // A regular file larger than the limit asked for.
    tooLarge,
    // A pipe, a device, a folder or a socket, or a path that cannot be looked at.
    other,
};
Found look(const QString& path, qint64 limit = std::numeric_limits<qint64>::max());

// Whether a write may take the place of what is at `path`: nothing, a regular file, or a link to
// either. A pipe, a device, a folder or a socket, or a link to one, is never written over.
// Never opens the path, so it cannot block.
bool mayReplace(const QString& path);

// Writes the bytes to a new file beside `path` with the given mode, checks every write, syncs it to
// the disk and only then renames it over `path`. A link at `path` is replaced, never written
// through. Refused where mayReplace is false. On failure `path` is left as it was, the new file is
// removed and the reason returned.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& data, mode_t mode = 0600);
std::optional<QString> writeAtomically(const QString& path, const QByteArray& data, mode_t mode,
                                       const SystemCalls& calls);

// Removes the temporary files that writes of `path` interrupted by a crash left beside it, once older than `age`: a
// younger one may belong to a write still running, in this process or on another machine sharing the folder.
void removeLeftoverTemporaries(const QString& path, std::chrono::seconds age);

struct ReadResult {
    std::optional<QByteArray> data;
    // Nothing at all is at the path (a dangling link is not missing).
    bool missing = false;
    // Something is there, but a pipe, a device, a folder or a socket.
    bool notRegular = false;
    // A regular file larger than the limit asked for.
    bool tooLarge = false;
};

// The whole content of a regular file, through links. A pipe, a device or a folder gives no data
// and never blocks. With a limit, a file that holds more bytes gives no data, and no more than one
// byte past the limit is ever read (a file may grow while it is read). The default is no limit; one
// below the largest count, so that the byte past it is still countable.
ReadResult readRegularFile(const QString& path, qint64 limit = std::numeric_limits<qint64>::max() - 1);

// Moves what is at `path` (the link itself, where it is one) to a name beside it that nothing holds yet:
// "<base>.<tag>-<UTC time>[-n].<suffix>", so that a fresh file may take its place and nothing earlier set aside
// is written over. The new path, or none when the move failed.
std::optional<QString> keepAside(const QString& path, const QString& tag);

// Writes the bytes to a new file beside `path`, named as keepAside names what it moves, so that a copy of something
// that is about to be replaced stays. Where a file of that naming already holds exactly these bytes, that one is the
// copy and nothing is written. The copy's path, or none when it could not be written.
std::optional<QString> copyAside(const QString& path, const QString& tag, const QByteArray& data, mode_t mode = 0600);

// Creates what is missing of the folder, each created folder owner-only, and makes the folder itself
// exactly 0700 unless it is a link. True when a folder (or a link to one) is there afterwards.
bool makeOwnerOnlyFolder(const QString& path);

// Sets the mode of the file or folder itself; false for a link, a missing path or a failure.
bool setModeWithoutFollowing(const QString& path, mode_t mode);

} // namespace LocalFiles
