#include "ResourceInfoDictionary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The file's entries; none when it cannot be read or is not one JSON object. The log names the
// file only: an override holds tokens.
std::optional<QVariantMap> readObject(const QString& path, const char* what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("%s %s cannot be read", what, qPrintable(path));
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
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
