#pragma once

#include "Updates/DirectUpdateDriving.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

enum class DistributionChannel { appStore, direct };

// The update feed and the key that signs it, as the information dictionary gives them.
struct DirectUpdateConfiguration {
    QUrl feedURL;
    // Base64 of the 32-byte Ed25519 public key, as written.
    QString publicKey;

    bool operator==(const DirectUpdateConfiguration&) const = default;

    // None unless the channel is "direct", the feed is https (or http to this machine) with a host
    // and no user, password, query or fragment, and the key decodes strictly to 32 bytes.
    static std::optional<DirectUpdateConfiguration> fromInfo(const QVariantMap& info);
};

// Whether this build can update itself and how: the Updates pane and the status menu's
// "Check for Updates" read it. Owns the updater, made and started on the first attempt. Main thread.
class UpdateSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDirect READ isDirect CONSTANT)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool automaticChecks READ automaticChecks WRITE setAutomaticChecks NOTIFY automaticChecksChanged)
    Q_PROPERTY(
        bool automaticDownloads READ automaticDownloads WRITE setAutomaticDownloads NOTIFY automaticDownloadsChanged)
public:
    using DriverFactory = std::function<std::unique_ptr<DirectUpdateDriving>(const DirectUpdateConfiguration&)>;

    UpdateSettings(DistributionChannel channel, const QVariantMap& info, DriverFactory makeDriver,
                   QObject* parent = nullptr);
    ~UpdateSettings() override;

    static UpdateSettings& shared();
    static UpdateSettings* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // Replaces the shared settings (the program sets its factory at start; tests their own).
    static void setShared(std::unique_ptr<UpdateSettings> settings);

    DistributionChannel channel() const { return m_channel; }
    bool isDirect() const { return m_channel == DistributionChannel::direct; }
    const std::optional<DirectUpdateConfiguration>& configuration() const { return m_configuration; }
    bool isConfigured() const { return isDirect() && m_configuration.has_value(); }
    bool canCheck() const { return m_canCheck; }
    // Looked up in the language in force on each read; statusChanged() also follows a change of it.
    std::optional<QString> status() const;
    QString statusText() const { return status().value_or(QString()); }
    bool automaticChecks() const { return m_automaticChecks; }
    void setAutomaticChecks(bool on);
    bool automaticDownloads() const { return m_automaticDownloads; }
    void setAutomaticDownloads(bool on);

    Q_INVOKABLE void startIfNeeded();
    Q_INVOKABLE void check();

    // Receives the diagnostic code of a failed start; the program passes it to analytics.
    std::function<void(const QString& code)> recordDiagnostic;

Q_SIGNALS:
    void canCheckChanged();
    void statusChanged();
    void automaticChecksChanged();
    void automaticDownloadsChanged();

private:
    void refresh();
    void setCanCheck(bool on);
    // `key`: the English wording of the note.
    void setStatus(std::optional<QString> key);

    DistributionChannel m_channel;
    std::optional<DirectUpdateConfiguration> m_configuration;
    bool m_canCheck = false;
    std::optional<QString> m_status;
    bool m_automaticChecks = false;
    bool m_automaticDownloads = false;
    std::unique_ptr<DirectUpdateDriving> driver;
    bool started = false;
    DriverFactory makeDriver;
};
