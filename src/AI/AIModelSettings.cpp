#include "AI/AIModelSettings.h"

#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

AIModelSettings*& sharedInstance() {
    static AIModelSettings* instance = nullptr;
    return instance;
}

} // namespace

AIModelSettings::AIModelSettings(std::shared_ptr<UserDefaults> defaults, ModelKeychain keychain, QObject* parent)
    : QObject(parent), defaults(std::move(defaults)), m_keychain(std::move(keychain)),
      m_library(ModelLibrary::load(*this->defaults)) {
    store(m_library);
}

AIModelSettings& AIModelSettings::shared() {
    AIModelSettings*& instance = sharedInstance();
    if (!instance) {
        const Platform::Services& services = Platform::services();
        instance = new AIModelSettings(
            services.userDefaults,
            ModelKeychain(services.secretStore, ModelKeychain::serviceName(*services.infoDictionary)));
    }
    return *instance;
}

void AIModelSettings::setShared(std::unique_ptr<AIModelSettings> replacement) {
    AIModelSettings*& instance = sharedInstance();
    delete instance;
    instance = replacement.release();
}

ModelConfiguration AIModelSettings::configuration() const {
    const std::optional<SavedModel> active = m_library.activeModel();
    return active ? active->configuration : ModelConfiguration{};
}

bool AIModelSettings::isConfigured() const {
    const std::optional<SavedModel> active = m_library.activeModel();
    return active && active->configuration.endpoint().ok();
}

void AIModelSettings::store(const ModelLibrary& library) {
    defaults->setValue(QString(ModelLibrary::defaultsKey),
                       QJsonDocument(library.toJson()).toJson(QJsonDocument::Compact));
}

void AIModelSettings::commit(const ModelLibrary& library) {
    store(library);
    const std::optional<SavedModel> active = library.activeModel();
    (active ? active->configuration : ModelConfiguration{}).save(*defaults);
    if (library != m_library) {
        m_library = library;
        Q_EMIT libraryChanged();
    }
}

QCoro::Task<std::optional<ModelError>> AIModelSettings::save(SavedModel model, std::optional<QString> key) {
    ModelLibrary changed = m_library;
    if (const auto error = changed.upsert(model)) {
        co_return error;
    }
    if (!key) {
        commit(changed);
        co_return std::nullopt;
    }
    const ModelResult<QUrl> endpoint = model.configuration.endpoint();
    if (!endpoint) {
        co_return endpoint.error();
    }
    QPointer<AIModelSettings> self(this);
    const ModelKeychain keychain = m_keychain;
    const QString account = endpoint->toString(QUrl::FullyEncoded);
    // Read first so that the key can be put back when the model cannot be committed after all.
    const ModelResult<QString> previous = co_await keychain.read(account);
    if (!previous) {
        co_return previous.error();
    }
    if (const std::optional<ModelError> error = co_await keychain.save(key->trimmed(), account)) {
        co_return error;
    }
    // The library may have changed while the keyring answered: the model is applied to what is
    // current now. When that fails, or the settings are gone, the key goes back to what it was.
    std::optional<ModelError> failure = ModelError::keychain;
    if (self) {
        changed = self->m_library;
        failure = changed.upsert(model);
    }
    if (failure) {
        co_await keychain.save(previous.value(), account);
        co_return failure;
    }
    self->commit(changed);
    co_return std::nullopt;
}

QCoro::Task<ModelResult<QString>> AIModelSettings::readKey(ModelConfiguration configuration) const {
    const ModelResult<QUrl> endpoint = configuration.endpoint();
    if (!endpoint) {
        co_return *endpoint.error();
    }
    const ModelKeychain keychain = m_keychain;
    ModelResult<QString> key = co_await keychain.read(endpoint->toString(QUrl::FullyEncoded));
    co_return key;
}
