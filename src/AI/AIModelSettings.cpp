/*
 * Keeps a model library in memory and mirrors it to the user defaults, while API keys go through
 * the keychain object under the model's address. Construction reads the stored library or converts
 * the earlier single configuration. Later changes are applied to a copy and reach the stored
 * library, the separately stored active configuration and then memory through commit(), which also
 * signals a change. The coroutines that reach the keyring hold their own copies of what they need,
 * because the settings object may be gone when they resume.
 */
#include "AI/AIModelSettings.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Util/FileNotice.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

// Both shared() and setShared() work on this one slot, so it is returned as a reference to the
// pointer. It starts out null.
AIModelSettings*& sharedInstance() {
    static AIModelSettings* instance = nullptr;
    return instance;
}

} // namespace

AIModelSettings::AIModelSettings(std::shared_ptr<UserDefaults> defaults, ModelKeychain keychain, Tell tell,
                                 QObject* parent)
    : QObject(parent), defaults(std::move(defaults)), m_keychain(std::move(keychain)) {
    // The constructor's parameter has the same name as the member and was moved from in the
    // initialiser list, so the body must go through this->defaults.
    ModelLibrary::Stored stored = ModelLibrary::read(*this->defaults);
    switch (stored.kind) {
    case ModelLibrary::Stored::Kind::decoded:
        m_library = std::move(stored.library);
        store(m_library);
        break;
    case ModelLibrary::Stored::Kind::absent:
        // Only a library that is truly absent comes from the earlier configuration.
        if (!decodes(this->defaults->document(QString(ModelConfiguration::defaultsKey)))) {
            // The copy is made before load() and store() run, while the earlier document is still
            // exactly as it was found.
            keepAside(QString(ModelConfiguration::defaultsKey), tell);
        }
        m_library = ModelLibrary::fromLegacy(ModelConfiguration::load(*this->defaults));
        // Storing the converted library at once means that the next start finds a library and does
        // not convert the configuration again.
        store(m_library);
        break;
    case ModelLibrary::Stored::Kind::undecodable:
        // A later version's library (a provider this one does not know, say): what of it decodes
        // is used, and the stored value stays as it is, with a copy beside the settings, until a
        // change is committed.
        m_library = std::move(stored.library);
        keepAside(QString(ModelLibrary::defaultsKey), tell);
        break;
    }
}

// Applies the checks in order: valid JSON, then an object, then a configuration that fromJson()
// accepts. The text "[]" parses without error but fails the second check.
bool AIModelSettings::decodes(const std::optional<QByteArray>& configuration) {
    if (!configuration) {
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*configuration, &error);
    return error.error == QJsonParseError::NoError && document.isObject() &&
           ModelConfiguration::fromJson(document.object());
}

// Copies the stored document first and then reports the result, so the report can name the copy or
// say by an absent value that there is none. A given callback replaces the window entirely.
void AIModelSettings::keepAside(const QString& key, const Tell& tell) const {
    const std::optional<QString> copy = defaults->keepDocumentAside(key);
    if (tell) {
        tell(copy);
        return;
    }
    FileNotice::tellUndecodable(
        QStringLiteral("%1 in %2 (not written over until a model is changed)").arg(key, defaults->location()), copy,
        localized(QStringLiteral("Quillfen could not read some of your saved models.")),
        localized(QStringLiteral("The models that could be read are shown. Your saved models are not replaced until "
                                 "you change one.")));
}

// Builds the instance without a parent on the first call; it then lives until setShared() deletes
// it.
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

// Takes ownership of the replacement and deletes the instance before it, so references obtained
// earlier from shared() must no longer be used. A null replacement empties the slot, and the next
// shared() builds an instance over the platform services again.
void AIModelSettings::setShared(std::unique_ptr<AIModelSettings> replacement) {
    AIModelSettings*& instance = sharedInstance();
    delete instance;
    instance = replacement.release();
}

ModelConfiguration AIModelSettings::configuration() const {
    const std::optional<SavedModel> active = m_library.activeModel();
    return active ? active->configuration : ModelConfiguration{};
}

// Having an active model is not enough: its configuration must also yield a usable endpoint.
bool AIModelSettings::isConfigured() const {
    const std::optional<SavedModel> active = m_library.activeModel();
    return active && active->configuration.endpoint().ok();
}

void AIModelSettings::store(const ModelLibrary& library) {
    defaults->setValue(QString(ModelLibrary::defaultsKey),
                       QJsonDocument(library.toJson()).toJson(QJsonDocument::Compact));
}

// Both documents are written even when the library equals the current one. That matters after a
// partly decoded load, where the stored value is replaced only by a commit. The signal is sent
// only for a real difference, after m_library has been updated, so listeners read the new state.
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
    // upsert() works on a copy, so a rejected model leaves the current library and both stored
    // documents untouched.
    ModelLibrary changed = m_library;
    if (const auto error = changed.upsert(model)) {
        co_return error;
    }
    // Without a key there is nothing to wait for: the copy still matches the current library and
    // can be committed directly.
    if (!key) {
        commit(changed);
        co_return std::nullopt;
    }
    const ModelResult<QUrl> endpoint = model.configuration.endpoint();
    if (!endpoint) {
        co_return endpoint.error();
    }
    // The settings can be destroyed during any of the waits below. The weak pointer shows whether
    // they still exist, and the local keychain copy allows the key to be restored even if they do
    // not.
    QPointer<AIModelSettings> self(this);
    const ModelKeychain keychain = m_keychain;
    const QString account = endpoint->toString(QUrl::FullyEncoded);
    // Read first so that the key can be put back when the model cannot be committed after all.
    const ModelResult<QString> previous = co_await keychain.read(account);
    // Without the previous value a later failure could not be undone, so a failed read ends the
    // save before the keyring is changed.
    if (!previous) {
        co_return previous.error();
    }
    if (const std::optional<ModelError> error = co_await keychain.save(key->trimmed(), account)) {
        co_return error;
    }
    // The library may have changed while the keyring answered: the model is applied to what is
    // current now. When that fails, or the settings are gone, the key goes back to what it was.
    std::optional<ModelError> failure = ModelError::keychain;
    // If the settings are gone, this block is skipped and failure keeps its initial keychain
    // error, which leads into the restore below.
    if (self) {
        changed = self->m_library;
        failure = changed.upsert(model);
    }
    if (failure) {
        // When no key was saved before, the previous value is empty, and saving an empty key
        // deletes the new one.
        co_await keychain.save(previous.value(), account);
        co_return failure;
    }
    // Reached only with live settings, since a null self leaves failure set and returns above.
    self->commit(changed);
    co_return std::nullopt;
}

QCoro::Task<ModelResult<QString>> AIModelSettings::readKey(ModelConfiguration configuration) const {
    const ModelResult<QUrl> endpoint = configuration.endpoint();
    if (!endpoint) {
        co_return *endpoint.error();
    }
    // The keychain is copied into the coroutine, and the configuration is taken by value, so
    // nothing after the wait depends on this object or on the caller's variables.
    const ModelKeychain keychain = m_keychain;
    ModelResult<QString> key = co_await keychain.read(endpoint->toString(QUrl::FullyEncoded));
    co_return key;
}
