#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AISharingConsentStore;
class Settings;

// The rules of the Privacy pane: clearing the permissions to send to AI services and saved file
// access, and the applications whose copies are never captured, named by their desktop-file ids.
// The two results of clearing file access belong to the page and go with it.
class PrivacySettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList excludedApps READ excludedApps NOTIFY excludedAppsChanged)
    Q_PROPERTY(bool hasAIGrants READ hasAIGrants NOTIFY aiGrantsChanged)
    Q_PROPERTY(QString filePermissionError READ filePermissionError NOTIFY fileStatusChanged)
    Q_PROPERTY(bool filePermissionsCleared READ filePermissionsCleared NOTIFY fileStatusChanged)
public:
    explicit PrivacySettingsModel(QObject* parent = nullptr);

    // One entry per excluded identifier in the stored order: id, name, icon URL and the remove tip.
    QVariantList excludedApps() const;
    bool hasAIGrants() const;
    QString filePermissionError() const { return m_filePermissionError; }
    bool filePermissionsCleared() const { return m_filePermissionsCleared; }

    // Withdraws every permission to send to AI services, without asking.
    Q_INVOKABLE void clearAISendingPermissions();
    Q_INVOKABLE void clearSavedFileAccess();
    Q_INVOKABLE void removeApp(const QString& id);
    // The Privacy & Support window on "privacy" or "support".
    Q_INVOKABLE void showPrivacySupport(const QString& page);

    // The name the desktop names an application by, else its identifier.
    static QString applicationName(const QString& id);

Q_SIGNALS:
    void excludedAppsChanged();
    void aiGrantsChanged();
    void fileStatusChanged();

private:
    Settings& settings;
    QPointer<AISharingConsentStore> consent;
    QString m_filePermissionError;
    bool m_filePermissionsCleared = false;
};
