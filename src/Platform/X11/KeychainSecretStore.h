#pragma once

#include "SecretStore.h"

// The desktop's keyring through QtKeychain: the Secret Service (GNOME Keyring, KeePassXC, recent
// KWallet) or KWallet's own interface. Never falls back to storing secrets in a file.
class KeychainSecretStore : public SecretStore {
public:
    QCoro::Task<SecretReadResult> read(QString service, QString account) override;
    QCoro::Task<std::optional<SecretStoreError>> write(QString service, QString account, QString secret) override;
    QCoro::Task<std::optional<SecretStoreError>> remove(QString service, QString account) override;
};
