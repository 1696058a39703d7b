#include "ResourceInfoDictionary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

ResourceInfoDictionary::ResourceInfoDictionary(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("information dictionary %s cannot be read", qPrintable(path));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A dictionary that does not decode counts as empty: every lookup then finds nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("information dictionary %s is not a JSON object", qPrintable(path));
        return;
    }
    entries = document.object().toVariantMap();
}
