/*
 * Answers from a hash keyed by service and account, unless `failure` is set, in which case the
 * items stay untouched. The unavailable failure is special: read gives a default result and remove
 * reports success, while write still returns the error.
 */
#include "Platform/Offline/MemorySecretStore.h"

QCoro::Task<SecretReadResult> MemorySecretStore::read(QString service, QString account) {
    if (failure == SecretStoreError::unavailable) {
        co_return SecretReadResult{};
    }
    if (failure) {
        co_return SecretReadResult{QString(), failure};
    }
    // An unknown pair gives a null string and no error.
    co_return SecretReadResult{items.value({service, account}), std::nullopt};
}

QCoro::Task<std::optional<SecretStoreError>> MemorySecretStore::write(QString service, QString account,
                                                                      QString secret) {
    if (failure) {
        co_return failure;
    }
    items.insert({service, account}, secret);
    co_return std::nullopt;
}

QCoro::Task<std::optional<SecretStoreError>> MemorySecretStore::remove(QString service, QString account) {
    if (failure == SecretStoreError::unavailable) {
        co_return std::nullopt;
    }
    if (failure) {
        co_return failure;
    }
    items.remove({service, account});
    co_return std::nullopt;
}
