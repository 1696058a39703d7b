#include "Language/LanguageBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

LanguageBundle::LanguageBundle(const QString& tablePath) : table(load(tablePath)) {}

std::optional<QString> LanguageBundle::string(const QString& key) const {
    if (!table) {
        return std::nullopt;
    }
    const auto it = table->constFind(key);
    if (it == table->constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// The tables are compiled-in resources that never change while the program runs, so each is decoded once; every
// visible text is looked up anew, and decoding a table per lookup would make drawing a menu noticeably slow.
std::shared_ptr<const LanguageBundle::Table> LanguageBundle::load(const QString& path) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Table>> decoded;
    const QMutexLocker locker(&mutex);
    if (const auto it = decoded.constFind(path); it != decoded.constEnd()) {
        return *it;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("string table %s does not decode", qPrintable(path));
        decoded.insert(path, nullptr);
        return nullptr;
    }
    auto table = std::make_shared<Table>();
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString()) {
            table->insert(it.key(), it.value().toString());
        }
    }
    decoded.insert(path, table);
    return table;
}
