#include "Util/FileAccessStore.h"

#include "Language/Localization.h"
#include "Platform/UnwaitedPool.h"
#include "Util/DataFolders.h"
#include "Util/FileNotice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <sys/stat.h>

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

void tellUser(const QString& path, FileAccessStore::Kept kept) {
    const QString file = QDir(QFileInfo(path).path()).filePath(storageFileName);
    const QString text = localized(QStringLiteral("Quillfen could not read the saved access to your copied files."));
    switch (kept) {
    case FileAccessStore::Kept::movedAside:
        FileNotice::tell(
            QStringLiteral("%1 could not be read and is kept as %2; the access to files saved in it is not used")
                .arg(file, path),
            text,
            localized(QStringLiteral("It is kept as %@. Files in older clips may ask you to choose them again."))
                .replace(QStringLiteral("%@"), path));
        return;
    case FileAccessStore::Kept::leftInPlace:
        FileNotice::tell(
            QStringLiteral("%1 could not be read and is left as it is; the access to files saved in it is not used")
                .arg(file),
            text, localized(QStringLiteral("The file is left as it is: %@")).replace(QStringLiteral("%@"), path));
        return;
    case FileAccessStore::Kept::tooLarge:
        FileNotice::tell(QStringLiteral("%1 is larger than %2 MiB, far more than saved file access takes: it is left "
                                        "as it is, unread, and file access is not saved to it in this run")
                             .arg(file)
                             .arg(FileAccessStore::largestFileBytes >> 20),
                         text,
                         localized(QStringLiteral("%@ is far larger than saved file access can be, so it is left as "
                                                  "it is, unread, and file access is not saved while Quillfen runs."))
                             .replace(QStringLiteral("%@"), path));
        return;
    }
}

void appendEscape(QByteArray& json, char16_t unit) {
    static const char hex[] = "0123456789abcdef";
    json.append("\\u").append(hex[unit >> 12]).append(hex[(unit >> 8) & 0xf]).append(hex[(unit >> 4) & 0xf]);
    json.append(hex[unit & 0xf]);
}

// A JSON string as QJsonDocument writes one: quotes, backslashes and control characters escaped, a surrogate
// without its pair as an escape, everything else as UTF-8.
void appendJsonString(QByteArray& json, QStringView text) {
    json.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        char32_t point = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            point = QChar::surrogateToUcs4(unit, text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            appendEscape(json, unit);
            continue;
        }
        if (point == '"' || point == '\\') {
            json.append('\\').append(char(point));
        } else if (point == '\n') {
            json.append("\\n");
        } else if (point == '\t') {
            json.append("\\t");
        } else if (point < 0x20) {
            appendEscape(json, unit);
        } else if (point < 0x80) {
            json.append(char(point));
        } else if (point < 0x800) {
            json.append(char(0xc0 | (point >> 6))).append(char(0x80 | (point & 0x3f)));
        } else if (point < 0x10000) {
            json.append(char(0xe0 | (point >> 12))).append(char(0x80 | ((point >> 6) & 0x3f)));
            json.append(char(0x80 | (point & 0x3f)));
        } else {
            json.append(char(0xf0 | (point >> 18))).append(char(0x80 | ((point >> 12) & 0x3f)));
            json.append(char(0x80 | ((point >> 6) & 0x3f))).append(char(0x80 | (point & 0x3f)));
        }
    }
    json.append('"');
}

// Nothing can be at the path: no file, or no folder where the path needs one.
bool nothingAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

FileAccessStore& FileAccessStore::shared() {
    static FileAccessStore store(DataFolders::localBase(), FileBookmarkOperations::defaults(), tellUser);
    return store;
}

FileAccessStore::FileAccessStore(const QString& folder, FileBookmarkOperations operations, Tell tell, Reader reader)
    : m_storagePath(QDir(folder).absoluteFilePath(storageFileName)), operations(std::move(operations)),
      tell(std::move(tell)), receiver(std::make_unique<QObject>()) {
    load(reader);
}

FileAccessStore::~FileAccessStore() = default;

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

// A large file takes seconds to read and decode: the interface never waits for it. Only a file that is not
// there at all is known at once, so a first run has nothing to wait for.
void FileAccessStore::load(const Reader& reader) {
    if (nothingAt(m_storagePath)) {
        loaded = true;
        return;
    }
    using Result = std::pair<LocalFiles::ReadResult, std::optional<Bookmarks>>;
    // A stalled mount can hold the read for good: a quit never waits for it.
    QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Saved file access")), [path = m_storagePath, reader] {
        LocalFiles::ReadResult read = reader(path, largestFileBytes);
        std::optional<Bookmarks> decoded = read.data ? decode(*read.data) : std::nullopt;
        // Only the verdict goes back; the bytes are not needed there.
        read.data = read.data ? std::optional(QByteArray()) : std::nullopt;
        return Result(read, std::move(decoded));
    }).then(receiver.get(), [this](Result result) {
        // Always on a later turn of the event loop, also when the reading was done before this was attached:
        // whoever made the store may still make changes before its load.
        QMetaObject::invokeMethod(
            receiver.get(),
            [this, result = std::move(result)]() mutable { adopt(result.first, std::move(result.second)); },
            Qt::QueuedConnection);
    });
}

// A file that is there but cannot be read or decoded holds grants that a save would lose: it is moved
// aside and the store starts empty. What cannot be moved (a pipe or a folder in its place, a folder
// that cannot be written) stays, and no save replaces it in this run; so does a file over the size
// limit, which is never read. Each is told. The changes made meanwhile then apply over what was read.
void FileAccessStore::adopt(const LocalFiles::ReadResult& read, std::optional<Bookmarks> decoded) {
    loaded = true;
    Bookmarks stored;
    if (decoded) {
        stored = std::move(*decoded);
    } else if (read.tooLarge) {
        savesRefused = true;
        if (tell) {
            tell(m_storagePath, Kept::tooLarge);
        }
    } else if (!read.missing) {
        std::optional<QString> aside;
        if (!read.notRegular) {
            aside = LocalFiles::keepAside(m_storagePath, QStringLiteral("unreadable"));
        }
        savesRefused = !aside;
        if (tell) {
            tell(aside.value_or(m_storagePath), aside ? Kept::movedAside : Kept::leftInPlace);
        }
    }
    // Edited in place: a copy of a large store would cost the interface thread as much as the edits.
    bool edited = false;
    for (const Edit& edit : std::exchange(heldEdits, {})) {
        edited = edit(stored) || edited;
    }
    bookmarks = std::move(stored);
    if (edited) {
        save(bookmarks);
    }
    for (const auto& [context, then] : std::exchange(waiting, {})) {
        if (context) {
            then();
        }
    }
}

void FileAccessStore::whenLoaded(QObject* context, std::function<void()> then) {
    if (loaded) {
        then();
        return;
    }
    waiting.append({context, std::move(then)});
}

bool FileAccessStore::waitUntilLoaded(std::chrono::milliseconds longest) {
    if (loaded) {
        return true;
    }
    QEventLoop loop;
    QTimer::singleShot(longest, &loop, &QEventLoop::quit);
    whenLoaded(&loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return loaded;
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

// Written directly: a QJsonObject keeps its keys sorted and moves the ones after each key inserted, which takes
// seconds for a large store.
QByteArray FileAccessStore::encode(const Bookmarks& bookmarks) {
    QByteArray json;
    json.reserve(bookmarks.size() * 256);
    json.append('{');
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it) {
        if (it != bookmarks.begin()) {
            json.append(',');
        }
        appendJsonString(json, it.key());
        json.append(':');
        // Base64 needs no escapes.
        json.append('"').append(it.value().toBase64()).append('"');
    }
    json.append('}');
    return json;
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

std::optional<FileAccessError> FileAccessStore::change(const Edit& edit) {
    if (!loaded) {
        // Nothing is written over a file not yet read: the edit applies to its content once it is.
        heldEdits.append(edit);
        edit(bookmarks);
        return std::nullopt;
    }
    Bookmarks working = bookmarks;
    return edit(working) ? save(working) : std::nullopt;
}

// Whether it changed anything.
bool FileAccessStore::insert(Bookmarks& working, const Bookmarks& made) {
    bool changed = false;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const auto held = working.constFind(it.key());
        if (held == working.cend() || held.value() != it.value()) {
            working.insert(it.key(), it.value());
            changed = true;
        }
    }
    return changed;
}

FileAccessStore::LeaseResult FileAccessStore::beginAccess(const QStringList& fileURLStrings) {
    if (fileURLStrings.isEmpty()) {
        return {nullptr, FileAccessError::invalidURL()};
    }
    Bookmarks renewed;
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
            if (const std::optional<QByteArray> bookmark = operations.create(target)) {
                renewed.insert(key, *bookmark);
            }
        }
    }

    if (!renewed.isEmpty()) {
        keep(renewed);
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
    change([made](Bookmarks& working) { return insert(working, made); });
}

void FileAccessStore::retainOnly(const QSet<QString>& fileURLStrings) {
    QSet<QString> keys;
    for (const QString& string : fileURLStrings) {
        const QUrl url(string);
        if (isFileURL(url)) {
            keys.insert(standardizedPath(url));
        }
    }
    change([keys](Bookmarks& working) {
        return working.removeIf([&keys](Bookmarks::iterator it) { return !keys.contains(it.key()); }) > 0;
    });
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
    return finish(change([made = Bookmarks{{standardizedPath(expected), *bookmark}}](Bookmarks& working) {
        return insert(working, made);
    }));
}

std::optional<FileAccessError> FileAccessStore::removeAll() {
    // Written even when nothing is held, so that a failure to save shows.
    return loaded ? save({}) : change([](Bookmarks& working) {
        const bool held = !working.isEmpty();
        working.clear();
        return held;
    });
}
