/*
 * Fetches one archive on a worker thread and gives it its final name as the last step. start()
 * hands the request to run(), which makes a hidden temporary file, streams the body into it
 * through transfer(), forces it to disk, checks length and signature, and then calls
 * keepWithoutReplacing(). A failure once the temporary file exists goes through discard, which
 * removes that file. The shared cancelled flag is polled during the transfer, read again after it
 * and passed on to the verification.
 */
#include "Updates/ArchiveDownload.h"

#include "Updates/UpdateFeed.h"
#include "Util/CappedHttp.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveDownload {

namespace {

constexpr qsizetype longestName = 128;
// Numbers run out here; a folder holding a thousand copies is full enough.
constexpr int highestNumber = 999;

// Where the extension starts, a compound ".tar.gz" taken whole; the end when there is none.
qsizetype extensionStart(const QString& name) {
    for (const QLatin1StringView compound : {QLatin1StringView(".tar.gz"), QLatin1StringView(".tar.bz2"),
                                             QLatin1StringView(".tar.xz"), QLatin1StringView(".tar.zst")}) {
        // A bare ".tar.gz" is no longer than the compound, so it falls through to the last dot and
        // gives 4.
        if (name.size() > compound.size() && name.endsWith(compound, Qt::CaseInsensitive)) {
            return name.size() - compound.size();
        }
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a hidden name, not an extension, so ".profile" counts as having
    // none.
    return dot > 0 ? dot : name.size();
}

// A new name survives a crash only once its folder is on disk too. This is best effort: a folder
// that cannot be opened is passed over.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Result failed(int code, std::optional<QNetworkReply::NetworkError> underlying = std::nullopt) {
    return {QString(), UpdaterError{code, underlying}};
}

// The timer and the stop object live on the worker thread, and waitFor() runs an event loop there,
// without which the timer would never fire.
CappedHttp::Result transfer(const Request& request, QFile& file, const std::atomic_bool& cancelled) {
    std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
    CappedHttp::Stop stop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &stop, [&stop, &cancelled] {
        if (cancelled.load()) {
            stop.request();
        }
    });
    // The flag sends no signal, so it is polled; a cancel is noticed after about 100 ms.
    watch.start(100);
    QCoro::Task<CappedHttp::Result> receiving = CappedHttp::receive(
        network.get(), QNetworkRequest(request.url), request.length, request.idleTimeout, request.deadline,
        [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); }, &stop);
    return QCoro::waitFor(std::move(receiving));
}

Result run(const Request& request, const std::atomic_bool& cancelled) {
    const QString name = safeFileName(request.fileName);
    if (!QDir().mkpath(request.folder)) {
        return failed(UpdaterError::archiveNotSaved);
    }
    // Hidden until it is verified, so the folder never shows a half-fetched archive.
    QByteArray temporary =
        QFile::encodeName(QDir(request.folder).filePath(QLatin1Char('.') + name + QLatin1Char('.'))) + "XXXXXX";
    // mkostemp fills in the X's in place, so from here on temporary holds the real path. The file
    // lies in the target folder so that the later rename stays on one file system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failed(UpdaterError::archiveNotSaved);
    }
    const auto discard = [&temporary](Result result) {
        ::unlink(temporary.constData());
        return result;
    };
    QFile file;
    // mkostemp creates the file readable by its owner alone, hence the fchmod. Once open()
    // succeeds the QFile owns the descriptor; on this failure path it does not, so it is closed by
    // hand.
    if (::fchmod(fd, 0644) != 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return discard(failed(UpdaterError::archiveNotSaved));
    }
    const CappedHttp::Result got = transfer(request, file, cancelled);
    // Tested before the transfer's own result, so that a stopped transfer is reported as cancelled
    // and not as some other failure.
    if (cancelled.load()) {
        return discard(failed(UpdaterError::transfer, QNetworkReply::OperationCanceledError));
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (got.sinkFailed || !file.flush() || ::fsync(file.handle()) != 0) {
        return discard(failed(UpdaterError::archiveNotSaved));
    }
    file.close();
    // A body of 900 bytes where 1000 were announced, without a network error, ends as feedRefused.
    if (!got.ok() || got.received != request.length) {
        return discard(got.error != QNetworkReply::NoError ? failed(UpdaterError::transfer, got.error)
                                                           : failed(UpdaterError::feedRefused));
    }
    const QString temporaryPath = QFile::decodeName(temporary);
    // Reads the file back by its path, so the check covers what was stored, not just what arrived.
    if (!UpdateFeed::verifyFile(temporaryPath, request.signature, request.publicKey, &cancelled)) {
        return discard(cancelled.load() ? failed(UpdaterError::transfer, QNetworkReply::OperationCanceledError)
                                        : failed(UpdaterError::archiveSignatureInvalid));
    }
    const auto kept = keepWithoutReplacing(temporaryPath, request.folder, name);
    if (!kept) {
        return discard(failed(UpdaterError::archiveNotSaved));
    }
    return {*kept, std::nullopt};
}

} // namespace

QFuture<Result> start(Request request, std::shared_ptr<std::atomic_bool> cancelled) {
    // The lambda holds its own share of the flag, so the reference given to run() stays valid even
    // if the caller lets go.
    return QtConcurrent::run(
        [request = std::move(request), cancelled = std::move(cancelled)] { return run(request, *cancelled); });
}

QString safeFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // The ASCII test is needed because isLetterOrNumber() accepts letters of every script. A
        // slash becomes "_" too, so the result has no folder part.
        const bool plain =
            c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                                  c == QLatin1Char('_') || c == QLatin1Char('+'));
        safe += plain ? c : QLatin1Char('_');
    }
    while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char('-'))) {
        safe.remove(0, 1);
    }
    if (safe.size() > longestName) {
        // A 200 character name ending in ".tar.gz" keeps its first 121 characters and those 7. The
        // limit of 16 stops a long text after the last dot from crowding out the name.
        const qsizetype extension = std::min<qsizetype>(safe.size() - extensionStart(safe), 16);
        safe = safe.left(longestName - extension) + safe.right(extension);
    }
    return safe.isEmpty() ? QStringLiteral("Quillfen-update") : safe;
}

QString numberedName(const QString& name, int n) {
    const qsizetype at = extensionStart(name);
    return name.left(at) + QStringLiteral(" (%1)").arg(n) + name.mid(at);
}

std::optional<QString> keepWithoutReplacing(const QString& temporary, const QString& folder, const QString& name) {
    const QByteArray from = QFile::encodeName(temporary);
    // The first try is the plain name, so numbering starts at "(2)".
    for (int n = 1; n <= highestNumber; ++n) {
        const QString path = QDir(folder).filePath(n == 1 ? name : numberedName(name, n));
        const QByteArray to = QFile::encodeName(path);
        // Checks and renames in one step, leaving no gap in which another program could take the
        // name.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            syncFolder(folder);
            return path;
        }
        if (errno == EEXIST) {
            continue;
        }
        // Other errors, such as missing permission, would not go away with another number, so the
        // search ends.
        if (errno != EINVAL && errno != ENOSYS) {
            return std::nullopt;
        }
        // A file system that cannot rename without replacing: a hard link also refuses a taken name.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            syncFolder(folder);
            return path;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace ArchiveDownload
