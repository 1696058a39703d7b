#include "PrivacySettingsModel.h"

#include "AISharingConsentStore.h"
#include "FileAccessPresentationState.h"
#include "FileAccessStore.h"
#include "Localization.h"
#include "Settings.h"
#include "SettingsEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

PrivacySettingsModel::PrivacySettingsModel(QObject* parent)
    : QObject(parent), settings(SettingsEnvironment::shared().settingsObject()),
      consent(&AISharingConsentStore::shared()) {
    connect(consent, &AISharingConsentStore::grantsChanged, this, &PrivacySettingsModel::aiGrantsChanged);
    connect(&settings, &Settings::ignoredSourceAppBundleIDsChanged, this, &PrivacySettingsModel::excludedAppsChanged);
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &PrivacySettingsModel::excludedAppsChanged);
}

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
    return name && !name->isEmpty() ? *name : id;
}

bool PrivacySettingsModel::hasAIGrants() const {
    return consent && consent->hasGrants();
}

void PrivacySettingsModel::clearAISendingPermissions() {
    if (consent) {
        consent->revokeAll();
    }
}

void PrivacySettingsModel::clearSavedFileAccess() {
    if (const std::optional<FileAccessError> error = FileAccessStore::shared().removeAll()) {
        m_filePermissionError = error->description();
    } else {
        FileAccessPresentationState::shared().refresh();
        m_filePermissionError.clear();
        m_filePermissionsCleared = true;
    }
    Q_EMIT fileStatusChanged();
}

void PrivacySettingsModel::chooseApps() {
    if (const auto& choose = SettingsEnvironment::shared().chooseApplications) {
        addApplicationFiles(choose());
    }
}

void PrivacySettingsModel::addApplicationFiles(const QStringList& paths) {
    const auto& own = SettingsEnvironment::shared().ownApplicationID;
    const QString ownID = own ? own() : QString();
    const QStringList folders = applicationFolders();
    for (const QString& path : paths) {
        const QString id = desktopFileID(path, folders);
        if (id.isEmpty() || (!ownID.isEmpty() && id == ownID)) {
            continue;
        }
        settings.addIgnoredSourceApp(id);
    }
}

void PrivacySettingsModel::showPrivacySupport(const QString& page) {
    if (const auto& show = SettingsEnvironment::shared().showPrivacySupport) {
        show(page);
    }
}

void PrivacySettingsModel::removeApp(const QString& id) {
    settings.removeIgnoredSourceApp(id);
}

QString PrivacySettingsModel::desktopFileID(const QString& path, const QStringList& applicationFolders) {
    static const QString suffix = QStringLiteral(".desktop");
    const QFileInfo file(path);
    if (!file.fileName().endsWith(suffix) || file.fileName() == suffix) {
        return {};
    }
    const QString absolute = file.absoluteFilePath();
    for (const QString& folder : applicationFolders) {
        const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
        if (absolute.startsWith(prefix)) {
            return absolute.mid(prefix.size()).chopped(suffix.size()).replace(QLatin1Char('/'), QLatin1Char('-'));
        }
    }
    return file.fileName().chopped(suffix.size());
}

QStringList PrivacySettingsModel::applicationFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}
