#include "Platform/X11/ResourceInfoDictionary.h"

#include "Platform/LocalFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The compiled-in dictionary is a resource; an override is whatever the variable names, which may
// be a pipe or a device: only a regular file of sensible size is read, and never with a blocking open.
std::optional<QByteArray> readBytes(const QString& path, const char* what) {
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll();
        }
        qWarning("%s %s cannot be read", what, qPrintable(path));
        return std::nullopt;
    }
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(path, ResourceInfoDictionary::maximumFileBytes);
    if (read.data) {
        return read.data;
    }
    if (read.notRegular) {
        qWarning("%s %s is not a regular file", what, qPrintable(path));
    } else if (read.tooLarge) {
        qWarning("%s %s is larger than %lld bytes", what, qPrintable(path),
                 static_cast<long long>(ResourceInfoDictionary::maximumFileBytes));
    } else {
        qWarning("%s %s cannot be read", what, qPrintable(path));
    }
    return std::nullopt;
}

// The file's entries; none when it cannot be read or is not one JSON object. The log names the
// file only: an override holds tokens.
std::optional<QVariantMap> readObject(const QString& path, const char* what) {
    const std::optional<QByteArray> bytes = readBytes(path, what);
    if (!bytes) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("%s %s is not a JSON object", what, qPrintable(path));
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

} // namespace

ResourceInfoDictionary::ResourceInfoDictionary(const QString& path, const QString& overridePath) {
    // A dictionary that does not decode counts as empty: every lookup then finds nothing.
    entries = readObject(path, "information dictionary").value_or(QVariantMap());
    if (overridePath.isEmpty()) {
        return;
    }
    // A bad override is ignored as a whole, never applied in part.
    const auto overlay = readObject(overridePath, "information dictionary override (ignored)");
    if (!overlay) {
        return;
    }
    for (auto it = overlay->constBegin(); it != overlay->constEnd(); ++it) {
        entries.insert(it.key(), it.value());
    }
}
