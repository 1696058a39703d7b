#include "Util/FileAccessStore.h"

#include "Language/Localization.h"
#include "Platform/LocalFiles.h"
#include "Util/DataFolders.h"
#include "Util/FileNotice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString storageFileName = QStringLiteral("file-access.json");

bool isFileURL(const QUrl& url) {
    return FileBookmarks::localPath(url).has_value();
}

std::optional<QString> canonicalPath(const QUrl& url) {
    const std::optional<QString> path = FileBookmarks::localPath(url);
    if (!path) {
        return std::nullopt;
    }
    const QString canonical = QFileInfo(*path).canonicalFilePath();
    return canonical.isEmpty() ? std::nullopt : std::optional(canonical);
}

void tellUser(const QString& path, bool moved) {
    const QString where = moved ? QStringLiteral("kept as %1").arg(path) : QStringLiteral("left as it is");
    const QString informative =
        moved ? localized(QStringLiteral("It is kept as %@. Files in older clips may ask you to choose them again."))
              : localized(QStringLiteral("The file is left as it is: %@"));
    FileNotice::tell(QStringLiteral("%1 could not be read and is %2; the access to files saved in it is not used")
                         .arg(QDir(QFileInfo(path).path()).filePath(storageFileName), where),
                     localized(QStringLiteral("Quillfen could not read the saved access to your copied files.")),
                     QString(informative).replace(QStringLiteral("%@"), path));
}

} // namespace

FileAccessStore& FileAccessStore::shared() {
    static FileAccessStore store(DataFolders::localBase(), FileBookmarkOperations::defaults(), tellUser);
    return store;
}

FileAccessStore::FileAccessStore(const QString& folder, FileBookmarkOperations operations, Tell tell)
    : m_storagePath(QDir(folder).absoluteFilePath(storageFileName)), operations(std::move(operations)),
      tell(std::move(tell)) {
    load();
}

QString FileAccessStore::standardizedPath(const QUrl& url) {
    QList<QByteArray> collected;
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    for (const QByteArray& piece : path.split('/')) {
        if (piece.isEmpty() || piece == ".") {
            continue;
        }
        if (piece == "..") {
            if (!collected.isEmpty()) {
                collected.removeLast();
            }
            continue;
        }
        collected.append(piece);
    }
    const QByteArray standardized = '/' + collected.join('/');
    const QString text = QFile::decodeName(standardized);
    // Names that are not UTF-8 would share the text of their decoding: they keep their bytes, as a URL, which never
    // starts with "/" as the text does.
    return QFile::encodeName(text) == standardized
               ? text
               : QString::fromLatin1("file://" + standardized.toPercentEncoding("/"));
}

// A file that is there but cannot be read or decoded holds grants that a save would lose: it is moved
// aside and the store starts empty. What cannot be moved (a pipe or a folder in its place, a folder
// that cannot be written) stays, and no save replaces it in this run. Either is told.
void FileAccessStore::load() {
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(m_storagePath);
    if (read.missing) {
        return;
    }
    if (read.data) {
        if (auto loaded = decode(*read.data)) {
            bookmarks = std::move(*loaded);
            return;
        }
    }
    std::optional<QString> aside;
    if (!read.notRegular) {
        aside = LocalFiles::keepAside(m_storagePath, QStringLiteral("unreadable"));
    }
    savesRefused = !aside;
    if (tell) {
        tell(aside.value_or(m_storagePath), aside.has_value());
    }
}

std::optional<FileAccessStore::Bookmarks> FileAccessStore::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Bookmarks loaded;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
        const auto decoded =
            QByteArray::fromBase64Encoding(it.value().toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        loaded.insert(it.key(), decoded.decoded);
    }
    return loaded;
}

QByteArray FileAccessStore::encode(const Bookmarks& bookmarks) {
    QJsonObject object;
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it) {
        object.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FileAccessError> FileAccessStore::save(const Bookmarks& replacement) {
    if (savesRefused) {
        return FileAccessError::persistence();
    }
    if (!LocalFiles::makeOwnerOnlyFolder(QFileInfo(m_storagePath).absolutePath())) {
        return FileAccessError::persistence();
    }
    const QByteArray bytes = encode(replacement);

    if (const auto error = LocalFiles::writeAtomically(m_storagePath, bytes, 0600)) {
        qWarning("Quillfen: %s", qUtf8Printable(*error));
        return FileAccessError::persistence();
    }
    bookmarks = replacement;
    return std::nullopt;
}

FileAccessStore::LeaseResult FileAccessStore::beginAccess(const QStringList& fileURLStrings) {
    if (fileURLStrings.isEmpty()) {
        return {nullptr, FileAccessError::invalidURL()};
    }
    Bookmarks working = bookmarks;
    QList<QUrl> started;
    QList<QUrl> leaseURLs;
    const auto fail = [&](FileAccessError error) {
        for (const QUrl& url : std::as_const(started)) {
            operations.stop(url);
        }
        return LeaseResult{nullptr, error};
    };

    leaseURLs.reserve(fileURLStrings.size());
    for (qsizetype i = 0; i < fileURLStrings.size(); ++i) {
        const QUrl parsed(fileURLStrings.at(i));
        if (!isFileURL(parsed)) {
            return fail(FileAccessError::invalidURL());
        }
        if (i >= checkedFiles) {
            leaseURLs.append(parsed);
            continue;
        }
        const QString key = standardizedPath(parsed);
        std::optional<FileBookmarks::Resolution> resolved;
        if (const auto saved = bookmarks.constFind(key); saved != bookmarks.cend()) {
            resolved = operations.resolve(saved.value());
        }
        const QUrl target = resolved ? resolved->url : parsed;
        if (!isFileURL(target)) {
            return fail(FileAccessError::invalidURL());
        }
        const bool didStart = operations.start(target);
        if (didStart) {
            started.append(target);
        }
        const FileAccessStatus status = operations.status(target, didStart);
        if (status != FileAccessStatus::accessible) {
            return fail(FileAccessError::unavailable(status));
        }
        leaseURLs.append(target);
        if (resolved && resolved->stale) {
            if (const std::optional<QByteArray> renewed = operations.create(target)) {
                working.insert(key, *renewed);
            }
        }
    }

    if (working != bookmarks) {
        save(working);
    }
    // The lease may outlive this store, so it keeps its own copy of the stop operation.
    auto stopAll = [stop = operations.stop, started] {
        for (const QUrl& url : started) {
            stop(url);
        }
    };
    return {std::make_shared<FileAccessLease>(leaseURLs, std::move(stopAll)), std::nullopt};
}

FileAccessStatus FileAccessStore::status(const QString& fileURLString) {
    const LeaseResult result = beginAccess({fileURLString});
    if (result.lease) {
        result.lease->end();
        return FileAccessStatus::accessible;
    }
    if (result.error && result.error->kind == FileAccessError::Kind::unavailable) {
        return result.error->status;
    }
    return FileAccessStatus::requiresAuthorization;
}

void FileAccessStore::remember(const QList<QUrl>& urls) {
    keep(bookmarksOf(urls));
}

FileAccessStore::Bookmarks FileAccessStore::bookmarksOf(const QList<QUrl>& urls) const {
    Bookmarks made;
    for (const QUrl& url : checkedPart(urls)) {
        if (!isFileURL(url)) {
            continue;
        }
        const bool didStart = operations.start(url);
        if (const std::optional<QByteArray> bookmark = operations.create(url)) {
            made.insert(standardizedPath(url), *bookmark);
        }
        if (didStart) {
            operations.stop(url);
        }
    }
    return made;
}

void FileAccessStore::keep(const Bookmarks& made) {
    Bookmarks working = bookmarks;
    working.insert(made);
    if (working != bookmarks) {
        save(working);
    }
}

void FileAccessStore::retainOnly(const QSet<QString>& fileURLStrings) {
    QSet<QString> keys;
    for (const QString& string : fileURLStrings) {
        const QUrl url(string);
        if (isFileURL(url)) {
            keys.insert(standardizedPath(url));
        }
    }
    Bookmarks kept;
    for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it) {
        if (keys.contains(it.key())) {
            kept.insert(it.key(), it.value());
        }
    }
    if (kept != bookmarks) {
        save(kept);
    }
}

std::optional<FileAccessError> FileAccessStore::restoreAccess(const QUrl& expected, const QUrl& selected) {
    if (!isFileURL(expected) || !isFileURL(selected)) {
        return FileAccessError::differentFile();
    }
    const bool didStart = operations.start(selected);
    const auto finish = [&](std::optional<FileAccessError> outcome) {
        if (didStart) {
            operations.stop(selected);
        }
        return outcome;
    };

    if (standardizedPath(expected) != standardizedPath(selected)) {
        const std::optional<QString> expectedPath = canonicalPath(expected);
        const std::optional<QString> selectedPath = canonicalPath(selected);
        if (!expectedPath || !selectedPath || *expectedPath != *selectedPath) {
            return finish(FileAccessError::differentFile());
        }
    }
    const FileAccessStatus status = operations.status(selected, didStart);
    if (status != FileAccessStatus::accessible) {
        return finish(FileAccessError::unavailable(status));
    }
    const std::optional<QByteArray> bookmark = operations.create(selected);
    if (!bookmark) {
        return finish(FileAccessError::persistence());
    }
    Bookmarks working = bookmarks;
    working.insert(standardizedPath(expected), *bookmark);
    if (working != bookmarks) {
        return finish(save(working));
    }
    return finish(std::nullopt);
}

std::optional<FileAccessError> FileAccessStore::removeAll() {
    return save({});
}
