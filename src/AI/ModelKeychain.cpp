/*
 * Reads, saves and deletes API keys through a shared secret store, reporting its failures to the
 * caller as ModelError::keychain.
 */
#include "AI/ModelKeychain.h"

#include "AI/AIChatRequest.h"
#include "Platform/SecretStore.h"

ModelKeychain::ModelKeychain(std::shared_ptr<SecretStore> store, QString service)
    : store(std::move(store)), m_service(std::move(service)) {}

QString ModelKeychain::serviceName(const InfoDictionary& info) {
    return SecretStore::serviceName(info, QStringLiteral("model-api-key"));
}

QCoro::Task<ModelResult<QString>> ModelKeychain::read(QString account) const {
    // Copied into the coroutine before it suspends: the store stays alive and the name stays valid
    // even if this object is destroyed during the wait.
    const std::shared_ptr<SecretStore> secrets = store;
    const QString service = m_service;
    const SecretReadResult result = co_await secrets->read(service, account);
    if (result.error) {
        co_return ModelError::keychain;
    }
    co_return result.secret;
}

QCoro::Task<std::optional<ModelError>> ModelKeychain::save(QString key, QString account) const {
    const std::shared_ptr<SecretStore> secrets = store;
    const QString service = m_service;
    // Checked before the store is touched, so a refused key leaves the saved one as it was.
    if (AIChatRequest::hasControlCharacters(key)) {
        co_return ModelError::keyHasControlCharacters;
    }
    std::optional<SecretStoreError> error;
    if (key.isEmpty()) {
        error = co_await secrets->remove(service, account);
    } else {
        error = co_await secrets->write(service, account, key);
    }
    co_return error ? std::optional(ModelError::keychain) : std::nullopt;
}
