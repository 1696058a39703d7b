#pragma once

#include "Settings/Window/SettingsTab.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Which pane the settings window shows, remembered for the whole run, and the request counter
// that asks the General pane to bring its browser-access block into view.
class SettingsNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per settings window")
    Q_PROPERTY(SettingsTabs::SettingsTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(int browserPermissionsRequest READ browserPermissionsRequest WRITE setBrowserPermissionsRequest NOTIFY
                   browserPermissionsRequestChanged)
public:
    using QObject::QObject;

    static SettingsNavigation& shared();

    SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);
    int browserPermissionsRequest() const { return m_browserPermissionsRequest; }
    void setBrowserPermissionsRequest(int value);

Q_SIGNALS:
    void tabChanged();
    void browserPermissionsRequestChanged();

private:
    SettingsTab m_tab = SettingsTab::general;
    int m_browserPermissionsRequest = 0;
};
