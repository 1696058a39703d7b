#pragma once

#include "Platform/SecretStore.h"

#include <QHash>
#include <QPair>

// Secrets in memory; tests script a keyring that is missing or failing.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<SecretReadResult> read(QString service, QString account) override;
    QCoro::Task<std::optional<SecretStoreError>> write(QString service, QString account, QString secret) override;
    QCoro::Task<std::optional<SecretStoreError>> remove(QString service, QString account) override;

    QHash<QPair<QString, QString>, QString> items;
    // When set, every operation answers as a keyring failing this way would.
    std::optional<SecretStoreError> failure;
};
