/*
 * Keeps the selected pane and the request counter, and emits a change signal only when a setter
 * receives a different value, so repeating a counter value requests nothing.
 */
#include "Settings/Window/SettingsNavigation.h"

SettingsNavigation& SettingsNavigation::shared() {
    static SettingsNavigation* instance = new SettingsNavigation;
    return *instance;
}

void SettingsNavigation::setTab(SettingsTab tab) {
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    Q_EMIT tabChanged();
}

void SettingsNavigation::setBrowserPermissionsRequest(int value) {
    if (value == m_browserPermissionsRequest) {
        return;
    }
    m_browserPermissionsRequest = value;
    Q_EMIT browserPermissionsRequestChanged();
}
