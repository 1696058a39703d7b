/*
 * Connects a privacy page to the stores that hold its data: the consent store, the settings and
 * the saved file access. The excluded applications and the AI grants are read from their stores on
 * each call, and the stores' signals are passed on so the page reads again. Only the outcome of
 * clearing file access is kept here.
 */
#include "Settings/Window/PrivacySettingsModel.h"

#include "AI/AISharingConsentStore.h"
#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Util/FileAccessPresentationState.h"
#include "Util/FileAccessStore.h"

#include <QUrl>

PrivacySettingsModel::PrivacySettingsModel(QObject* parent)
    : QObject(parent), settings(SettingsEnvironment::shared().settingsObject()),
      consent(&AISharingConsentStore::shared()) {
    connect(consent, &AISharingConsentStore::grantsChanged, this, &PrivacySettingsModel::aiGrantsChanged);
    connect(&settings, &Settings::ignoredSourceAppBundleIDsChanged, this, &PrivacySettingsModel::excludedAppsChanged);
    // The remove tips are translated when the list is built, so a new language needs a new list.
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &PrivacySettingsModel::excludedAppsChanged);
}

// The id is percent-encoded to stay one piece of the icon URL: a space becomes %20 and a slash
// %2F. The name is put in after translation, so each language can place it where it belongs.
QVariantList PrivacySettingsModel::excludedApps() const {
    QVariantList apps;
    for (const QString& id : settings.ignoredSourceAppBundleIDs()) {
        const QString name = applicationName(id);
        apps.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("icon"),
             QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(id))},
            {QStringLiteral("removeTip"),
             localized(QStringLiteral("Allow clips from %@")).replace(QStringLiteral("%@"), name)},
        });
    }
    return apps;
}

QString PrivacySettingsModel::applicationName(const QString& id) {
    const auto& lookUp = SettingsEnvironment::shared().applicationName;
    const std::optional<QString> name = lookUp ? lookUp(id) : std::nullopt;
    // An unset lookup, no result and an empty name all fall back to the id, so a row is not left
    // without a name.
    return name && !name->isEmpty() ? *name : id;
}

bool PrivacySettingsModel::hasAIGrants() const {
    return consent && consent->hasGrants();
}

// Emits nothing itself: the page hears of the change through the store's grantsChanged. The store
// is held by a QPointer, which turns null if the store is destroyed first.
void PrivacySettingsModel::clearAISendingPermissions() {
    if (consent) {
        consent->revokeAll();
    }
}

void PrivacySettingsModel::clearSavedFileAccess() {
    if (const std::optional<FileAccessError> error = FileAccessStore::shared().removeAll()) {
        m_filePermissionError = error->description();
    } else {
        // Refreshed only once the store has been emptied, so that what is presented follows the
        // removal.
        FileAccessPresentationState::shared().refresh();
        m_filePermissionError.clear();
        m_filePermissionsCleared = true;
    }
    Q_EMIT fileStatusChanged();
}

void PrivacySettingsModel::showPrivacySupport(const QString& page) {
    if (const auto& show = SettingsEnvironment::shared().showPrivacySupport) {
        show(page);
    }
}

// The list is not signalled from here; excludedAppsChanged follows when the settings report their
// change.
void PrivacySettingsModel::removeApp(const QString& id) {
    settings.removeIgnoredSourceApp(id);
}
