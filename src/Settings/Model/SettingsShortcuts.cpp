// The checked changes of the two global shortcuts and the list of ignored applications.
#include "Settings/Model/Settings.h"

#include "Platform/UserDefaults.h"

#include <algorithm>

// Returns false when the shortcut is refused or cannot be registered; the old one is then back in
// place.
bool Settings::setActivationShortcut(const BarAIShortcut& shortcut) {
    if (shortcut.collidesWith(m_browserLinksShortcut)) {
        return false;
    }
    // Already the current shortcut: success without registering it again.
    if (shortcut.keyCode == m_hotkeyKeyCode && shortcut.modifiers == m_hotkeyModifiers) {
        return true;
    }
    const int oldKeyCode = m_hotkeyKeyCode;
    const int oldModifiers = m_hotkeyModifiers;
    // Key code and mask change together; re-register once, after both.
    updatingActivationShortcut = true;
    setHotkeyKeyCode(shortcut.keyCode);
    setHotkeyModifiers(shortcut.modifiers);
    updatingActivationShortcut = false;
    // While loading, the values are only stored, so there is no registration that could fail.
    if (!isLoaded) {
        return true;
    }
    if (reloadHotkey()) {
        return true;
    }
    // Registration failed. The old pair is restored under the same flag, then registered once
    // below.
    updatingActivationShortcut = true;
    setHotkeyKeyCode(oldKeyCode);
    setHotkeyModifiers(oldModifiers);
    updatingActivationShortcut = false;
    reloadHotkey();
    return false;
}

bool Settings::setBrowserLinksShortcut(const BarAIShortcut& shortcut) {
    // The activation shortcut is kept as two fields, so it is put together here for the check. A
    // returned message means refusal, and nothing has changed yet.
    if (shortcut.validationMessage(BarAIShortcut{m_hotkeyKeyCode, m_hotkeyModifiers})) {
        return false;
    }
    if (shortcut.collidesWith(m_askAIShortcut)) {
        return false;
    }
    const BarAIShortcut old = m_browserLinksShortcut;
    assignBrowserLinksShortcut(shortcut);
    if (reloadBrowserHotkey()) {
        return true;
    }
    // The old shortcut is stored and registered again, so a failed attempt leaves the previous one
    // in use.
    assignBrowserLinksShortcut(old);
    reloadBrowserHotkey();
    return false;
}

void Settings::addIgnoredSourceApp(const QString& bundleID) {
    // Empty and already listed identifiers are ignored, so nothing is written for them.
    if (bundleID.isEmpty() || m_ignoredSourceAppBundleIDs.contains(bundleID)) {
        return;
    }
    QStringList list = m_ignoredSourceAppBundleIDs;
    list.append(bundleID);
    // Plain code-unit order, case-sensitive, as the list has always been kept.
    std::sort(list.begin(), list.end());
    setIgnoredSourceAppBundleIDs(list);
}

void Settings::removeIgnoredSourceApp(const QString& bundleID) {
    QStringList list = m_ignoredSourceAppBundleIDs;
    // Drops every copy; an identifier not in the list leaves it as it was.
    list.removeAll(bundleID);
    setIgnoredSourceAppBundleIDs(list);
}
