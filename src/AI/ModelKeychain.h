#pragma once

#include "AI/ModelError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class InfoDictionary;
class SecretStore;

// The API keys: one keyring item per service address, the account being the complete
// chat-completions address, so models at one address share one key.
class ModelKeychain {
public:
    ModelKeychain(std::shared_ptr<SecretStore> store, QString service);
    // The program's identifier followed by ".model-api-key".
    static QString serviceName(const InfoDictionary& info);

    const QString& service() const { return m_service; }

    // "" when no key is saved, and on a desktop without a keyring.
    QCoro::Task<ModelResult<QString>> read(QString account) const;
    // Stores or replaces the key; an empty key deletes it (a missing item counts as deleted). A key
    // with control characters is refused: it would break the request's header.
    QCoro::Task<std::optional<ModelError>> save(QString key, QString account) const;

private:
    std::shared_ptr<SecretStore> store;
    QString m_service;
};
