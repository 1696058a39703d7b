#pragma once

#include "Platform/SecretStore.h"

// The desktop's keyring through QtKeychain: the Secret Service (GNOME Keyring, KeePassXC, recent
// KWallet) or KWallet's own interface. Never falls back to storing secrets in a file.
class KeychainSecretStore : public SecretStore {
public:
    QCoro::Task<SecretReadResult> read(QString service, QString account) override;
    QCoro::Task<std::optional<SecretStoreError>> write(QString service, QString account, QString secret) override;
    QCoro::Task<std::optional<SecretStoreError>> remove(QString service, QString account) override;

    // Whether a keyring QtKeychain can use runs, or can be started, on the session bus (or on the
    // named connection). Asked off the main thread with a short deadline; a bus that does not answer
    // in time counts as one with a keyring that failed.
    static QCoro::Task<bool> keyringOnBus(QString connectionName = {});
};
