#pragma once

#include "Updates/DirectUpdateDriving.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// An offered archive, fetched on a thread of its own straight into a hidden file in the download
// folder, checked against its signature there, and only then given a name of its own, never one a
// file already has. It is never held whole in memory, and nothing of it stays when it fails.
namespace ArchiveDownload {

struct Request {
    QUrl url;
    // Exactly this many bytes, no more.
    qint64 length = 0;
    QByteArray signature;
    QByteArray publicKey;
    QString folder;
    // The name wanted; made safe before use.
    QString fileName;
    std::chrono::milliseconds idleTimeout{30'000};
    std::chrono::milliseconds deadline{30 * 60'000};
};

struct Result {
    // The kept archive, when there is no error.
    QString path;
    std::optional<UpdaterError> error;
};

// Setting `cancelled` ends the work soon after, leaving nothing behind.
QFuture<Result> start(Request request, std::shared_ptr<std::atomic_bool> cancelled);

// Letters, digits and ".-_+" of the name, anything else as "_", no leading dot or dash, at most 128
// characters; "Quillfen-update" when nothing is left.
QString safeFileName(const QString& name);

// "name (n).ext" as file managers number copies, a compound ".tar.gz" kept whole.
QString numberedName(const QString& name, int n);

// Gives the file `temporary` the name `name` in `folder`, or the first numbered name that is free,
// without ever replacing a file; the path it got, or none.
std::optional<QString> keepWithoutReplacing(const QString& temporary, const QString& folder, const QString& name);

} // namespace ArchiveDownload
