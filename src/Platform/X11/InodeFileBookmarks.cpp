/*
 * Stores a file's path, device and inode as compact JSON and later checks whether that path still
 * leads to the same file. Creating and resolving share the key names and the stat lookup, so what
 * one writes the other must be able to read. Resolving goes by the path alone, and the recorded
 * numbers only tell whether another file has taken its place. The access calls do nothing.
 */
#include "Platform/X11/InodeFileBookmarks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// These keys are part of the stored format: changing one leaves existing bookmarks that rely on it
// unresolvable.
const QString pathKey = QStringLiteral("path");
// A path that is not UTF-8 does not survive as text: its bytes go percent-encoded beside it.
const QString nativePathKey = QStringLiteral("nativePath");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// Follows symbolic links: the bookmark names the file the path leads to.
std::optional<Identity> identityAt(const QByteArray& path) {
    struct stat info {};
    // Fails for a missing file, a dangling link or a folder that may not be searched, so neither
    // creating nor resolving succeeds then.
    if (::stat(path.constData(), &info) != 0) {
        return std::nullopt;
    }
    return Identity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

// 64-bit numbers travel as decimal strings: a JSON number would lose precision.
std::optional<quint64> numberFrom(const QJsonValue& value) {
    bool ok = false;
    // A missing key or a JSON number gives an empty string here, which does not parse, so the
    // bookmark is rejected.
    const quint64 number = value.toString().toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

std::optional<QByteArray> InodeFileBookmarks::create(const QUrl& url) const {
    const std::optional<QByteArray> path = nativePath(url);
    if (!path) {
        return std::nullopt;
    }
    const std::optional<Identity> identity = identityAt(*path);
    if (!identity) {
        return std::nullopt;
    }
    QJsonObject object;
    const QString text = QFile::decodeName(*path);
    object.insert(pathKey, text);
    // Decoding and encoding again shows whether the text keeps every byte. In a UTF-8 locale a
    // lone byte FF does not survive, so "/a" followed by it is also stored as "/a%FF"; slashes
    // stay readable.
    if (QFile::encodeName(text) != *path) {
        object.insert(nativePathKey, QString::fromLatin1(path->toPercentEncoding("/")));
    }
    object.insert(deviceKey, QString::number(identity->device));
    object.insert(inodeKey, QString::number(identity->inode));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FileBookmarks::Resolution> InodeFileBookmarks::resolve(const QByteArray& bookmark) const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue native = object.value(nativePathKey);
    // The exact bytes win over the text, which is lossy whenever both are present.
    const QByteArray path = native.isString() ? QByteArray::fromPercentEncoding(native.toString().toLatin1())
                                              : QFile::encodeName(object.value(pathKey).toString());
    const std::optional<quint64> device = numberFrom(object.value(deviceKey));
    const std::optional<quint64> inode = numberFrom(object.value(inodeKey));
    // A relative path would depend on the working directory, and a null byte would make stat see
    // only the part before it.
    if (!path.startsWith('/') || path.contains('\0') || !device || !inode) {
        return std::nullopt;
    }
    // A file that moved elsewhere cannot be found by its inode without searching the disk.
    const std::optional<Identity> current = identityAt(path);
    if (!current) {
        return std::nullopt;
    }
    // The second value is true when either number differs. A program that saves by renaming a new
    // file over the old one changes the inode, say from 10 to 12, so the path still resolves but
    // is marked as changed.
    return Resolution{fileURL(path), !(*current == Identity{*device, *inode})};
}

bool InodeFileBookmarks::startAccess(const QUrl&) const {
    return false;
}

void InodeFileBookmarks::stopAccess(const QUrl&) const {}
