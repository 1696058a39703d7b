#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class InfoDictionary;

enum class SecretStoreError {
    // No keyring answers on the session bus, or there is no session bus.
    unavailable,
    // The keyring stayed locked or refused this program.
    accessDenied,
    // Any other failure of the keyring.
    failed,
};

// A secret as read: the secret ("" when none is saved) or why it could not be read.
struct SecretReadResult {
    QString secret;
    std::optional<SecretStoreError> error;

    bool operator==(const SecretReadResult&) const = default;
};

// Generic passwords in the desktop's keyring, one secret per (service, account). Every operation
// completes on the main thread. Secrets are never kept anywhere else, never in plain text.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // A missing item reads as "". So does a desktop without a keyring: nothing can be saved there.
    virtual QCoro::Task<SecretReadResult> read(QString service, QString account) = 0;
    // Creates or replaces the item; fails with `unavailable` when no keyring runs.
    virtual QCoro::Task<std::optional<SecretStoreError>> write(QString service, QString account, QString secret) = 0;
    // Removing a missing item, or from a desktop without a keyring, succeeds.
    virtual QCoro::Task<std::optional<SecretStoreError>> remove(QString service, QString account) = 0;

    // The program's identifier from the information dictionary ("local.norvash.app" when it has
    // none), a dot and the purpose: "top.tavrine.quillfen.model-api-key".
    static QString serviceName(const InfoDictionary& info, const QString& purpose);
    // A fixed English sentence for logs and error details; it never holds a secret.
    static QString describe(SecretStoreError error);
};
