/*
 * Reads the update configuration, creates the updater on demand and mirrors its state in
 * properties for QML. check() goes through startIfNeeded(), which makes the driver with the
 * factory, hooks its stateDidChange to refresh() and starts it. refresh() then copies the driver's
 * state into the properties, whose setters signal only real changes. The settings object itself
 * sits in one slot, filled by setShared() or on the first call of shared().
 */
#include "Updates/UpdateSettings.h"

#include "Language/Localization.h"
#include "Platform/DeploymentKeys.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Util/BrandConfiguration.h"
#include "Util/CappedHttp.h"

#include <QPointer>

namespace {

std::unique_ptr<UpdateSettings>& sharedSlot() {
    static std::unique_ptr<UpdateSettings> settings;
    return settings;
}

} // namespace

// Values must be stored as strings; another type is refused rather than converted.
std::optional<DirectUpdateConfiguration> DirectUpdateConfiguration::fromInfo(const QVariantMap& info) {
    const auto channel = BrandConfiguration::value(DeploymentKeys::distributionChannel, info);
    if (!channel || channel->typeId() != QMetaType::QString || channel->toString() != QLatin1StringView("direct")) {
        return std::nullopt;
    }
    const QVariant feed = info.value(DeploymentKeys::updateFeedURL);
    const QVariant key = info.value(DeploymentKeys::updatePublicKey);
    if (feed.typeId() != QMetaType::QString || key.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QUrl url(feed.toString(), QUrl::StrictMode);
    // The raw text between "//" and the next "/" is searched for "@" as well, so that an address
    // with an empty user, as in "//@host/", is refused too.
    if (!url.isValid() || url.host().isEmpty() || !CappedHttp::allowedScheme(url) || !url.userName().isNull() ||
        !url.password().isNull() || url.hasQuery() || url.hasFragment() ||
        feed.toString()
            .section(QLatin1StringView("//"), 1)
            .section(QLatin1Char('/'), 0, 0)
            .contains(QLatin1Char('@'))) {
        return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(key.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32 || key.toString().contains(QLatin1Char('\n'))) {
        return std::nullopt;
    }
    return DirectUpdateConfiguration{url, key.toString()};
}

UpdateSettings::UpdateSettings(DistributionChannel channel, const QVariantMap& info, DriverFactory makeDriver,
                               QObject* parent)
    : QObject(parent), m_channel(channel), makeDriver(std::move(makeDriver)) {
    if (channel == DistributionChannel::direct) {
        m_configuration = DirectUpdateConfiguration::fromInfo(info);
    }
    // True before there is a driver, since the first check is what creates and starts it.
    m_canCheck = isConfigured();
    // m_status holds the English key and status() translates it on each read, so a language change
    // needs only the signal to make bindings read again.
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this, [this] {
        if (m_status)
            Q_EMIT statusChanged();
    });
}

std::optional<QString> UpdateSettings::status() const {
    return m_status ? std::optional(localized(*m_status)) : std::nullopt;
}

UpdateSettings::~UpdateSettings() = default;

UpdateSettings& UpdateSettings::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        // The factory is empty here, so these settings report updates as unavailable until
        // setShared() puts others in their place.
        const auto& info = Platform::services().infoDictionary;
        slot = std::make_unique<UpdateSettings>(DistributionChannel::direct, info ? info->dictionary() : QVariantMap(),
                                                DriverFactory());
    }
    return *slot;
}

UpdateSettings* UpdateSettings::create(QQmlEngine*, QJSEngine*) {
    UpdateSettings* settings = &shared();
    // The slot's unique_ptr owns the object; without this the QML engine could delete it as well.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

// Destroys the settings held before, so references taken from shared() earlier must no longer be
// used.
void UpdateSettings::setShared(std::unique_ptr<UpdateSettings> settings) {
    sharedSlot() = std::move(settings);
}

void UpdateSettings::setCanCheck(bool on) {
    if (m_canCheck != on) {
        m_canCheck = on;
        Q_EMIT canCheckChanged();
    }
}

void UpdateSettings::setStatus(std::optional<QString> key) {
    if (m_status != key) {
        m_status = std::move(key);
        Q_EMIT statusChanged();
    }
}

void UpdateSettings::setAutomaticChecks(bool on) {
    if (m_automaticChecks != on) {
        m_automaticChecks = on;
        Q_EMIT automaticChecksChanged();
    }
    // Telling the driver only of a difference keeps refresh(), which passes in the driver's own
    // value, from writing it back and setting off another round of stateDidChange.
    if (driver && driver->automaticChecks() != on) {
        driver->setAutomaticChecks(on);
    }
}

void UpdateSettings::setAutomaticDownloads(bool on) {
    if (m_automaticDownloads != on) {
        m_automaticDownloads = on;
        Q_EMIT automaticDownloadsChanged();
    }
    if (driver && driver->automaticDownloads() != on) {
        driver->setAutomaticDownloads(on);
    }
}

void UpdateSettings::startIfNeeded() {
    if (!isDirect() || started) {
        return;
    }
    const QString unavailable = LOCALIZABLE("Automatic updates are not available in this build yet.");
    if (!m_configuration) {
        setStatus(unavailable);
        return;
    }
    if (!driver) {
        driver = makeDriver ? makeDriver(*m_configuration) : nullptr;
        if (!driver) {
            setStatus(unavailable);
            return;
        }
        // The callback is stored in the driver, so it holds a guarded pointer and does nothing
        // once the settings are gone.
        QPointer<UpdateSettings> weak(this);
        driver->stateDidChange = [weak] {
            if (weak) {
                weak->refresh();
            }
        };
    }
    // A returned error means failure. `started` then stays false and the driver is kept, so the
    // next call tries start() again without asking the factory.
    if (driver->start()) {
        if (recordDiagnostic) {
            recordDiagnostic(QStringLiteral("unknown"));
        }
        setStatus(LOCALIZABLE("The updater could not start. Try again later."));
        return;
    }
    started = true;
    setStatus(std::nullopt);
    refresh();
}

void UpdateSettings::check() {
    if (!isDirect()) {
        return;
    }
    startIfNeeded();
    // startIfNeeded() may have failed, or a check may still be running, in which case the driver
    // declines another.
    if (started && driver && driver->canCheckForUpdates()) {
        driver->checkForUpdates();
        refresh();
    }
}

void UpdateSettings::refresh() {
    // Before a successful start a configured build may always check, which leaves a retry open
    // after a failure; afterwards the driver decides.
    setCanCheck(isConfigured() && (!started || (driver && driver->canCheckForUpdates())));
    setAutomaticChecks(driver && driver->automaticChecks());
    setAutomaticDownloads(driver && driver->automaticDownloads());
}
