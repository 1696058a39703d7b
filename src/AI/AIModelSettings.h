#pragma once

#include "AI/ModelKeychain.h"
#include "AI/ModelLibrary.h"

#include <QObject>
#include <functional>
#include <memory>

class UserDefaults;

// The one shared model library: persisted in the user defaults together with the active
// model's configuration, with the API keys in the keyring. Changes are made on a copy of
// library() and handed to commit().
class AIModelSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY libraryChanged)
public:
    // Told, once, that a stored document of the models does not decode: the path of its copy, none
    // when no copy could be kept. Without one the user is told in a window.
    using Tell = std::function<void(const std::optional<QString>& copy)>;

    // Loads the library (migrating the single configuration of earlier versions when none is
    // stored) and stores it at once. A stored library that does not decode is kept aside and told:
    // its models that decode are used, and it is not written over until the library is committed.
    AIModelSettings(std::shared_ptr<UserDefaults> defaults, ModelKeychain keychain, Tell tell = {},
                    QObject* parent = nullptr);

    // Made on first use over the platform's user defaults and keyring.
    static AIModelSettings& shared();
    static void setShared(std::unique_ptr<AIModelSettings> replacement);

    const ModelLibrary& library() const { return m_library; }
    // The active model's configuration, else the default one.
    ModelConfiguration configuration() const;
    bool isConfigured() const;
    const ModelKeychain& keychain() const { return m_keychain; }

    // Stores the library, then the active configuration, and makes it current.
    void commit(const ModelLibrary& library);
    // Adds or replaces the model; a key given is trimmed and saved for the model's address first
    // (an empty one deletes it), an absent one keeps what is saved. Nothing changes on failure: a
    // key saved for a model that then cannot be committed is put back.
    QCoro::Task<std::optional<ModelError>> save(SavedModel model, std::optional<QString> key);
    // The key saved for the configuration's address, "" when none.
    QCoro::Task<ModelResult<QString>> readKey(ModelConfiguration configuration) const;

Q_SIGNALS:
    void libraryChanged();

private:
    void store(const ModelLibrary& library);
    // A stored configuration (JSON) that decodes; nothing stored counts as one.
    static bool decodes(const std::optional<QByteArray>& configuration);
    void keepAside(const QString& key, const Tell& tell) const;

    std::shared_ptr<UserDefaults> defaults;
    ModelKeychain m_keychain;
    ModelLibrary m_library;
};
