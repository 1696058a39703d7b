// The write rules: what an assignment does once the settings are loaded. Before that an
// assignment only stores the value.
#include "Settings/Model/Settings.h"

#include "Platform/UserDefaults.h"

// The floor counts only once the settings are loaded. While they load, a number below
// minimumHistoryLimit is kept as given; afterwards it is raised to the floor before it is
// compared, announced and written.
void Settings::setHistoryLimit(int value) {
    if (isLoaded && value < minimumHistoryLimit) {
        value = minimumHistoryLimit;
    }
    change(m_historyLimit, value, &Settings::historyLimitChanged);
    write(QStringLiteral("historyLimit"), m_historyLimit);
}

// What goes to the store is the raw value from HistoryRetentionModes, not the enum itself.
void Settings::setHistoryRetentionMode(HistoryRetentionMode value) {
    change(m_historyRetentionMode, value, &Settings::historyRetentionModeChanged);
    write(QStringLiteral("historyRetentionMode"), HistoryRetentionModes::rawValue(value));
}

void Settings::setHistoryRetentionDays(int value) {
    // Once loaded, a negative number of days becomes 0: -5 is kept and written as 0, while 30
    // passes unchanged.
    if (isLoaded && value < 0) {
        value = 0;
    }
    change(m_historyRetentionDays, value, &Settings::historyRetentionDaysChanged);
    write(QStringLiteral("historyRetentionDays"), m_historyRetentionDays);
}

void Settings::setHotkeyKeyCode(int value) {
    // The display text depends on both key code and mask, so either setter announces it, but only
    // when its own part really changed.
    if (change(m_hotkeyKeyCode, value, &Settings::hotkeyKeyCodeChanged)) {
        Q_EMIT hotkeyDisplayChanged();
    }
    write(QStringLiteral("hotkeyKeyCode"), value);
    // Outside the change check, so assigning the same key code again still registers the hotkey
    // anew. setActivationShortcut raises updatingActivationShortcut while it sets both halves;
    // otherwise the new key would be registered here with the old mask. The result of reloadHotkey
    // is not used here: only setActivationShortcut goes back to the old shortcut on failure.
    if (isLoaded && !updatingActivationShortcut) {
        reloadHotkey();
    }
}

void Settings::setHotkeyModifiers(int value) {
    if (change(m_hotkeyModifiers, value, &Settings::hotkeyModifiersChanged)) {
        Q_EMIT hotkeyDisplayChanged();
    }
    write(QStringLiteral("hotkeyModifiers"), value);
    if (isLoaded && !updatingActivationShortcut) {
        reloadHotkey();
    }
}

// The shortcut saves itself into the defaults instead of going through write, so the loaded check
// has to stand here.
void Settings::setAskAIShortcut(const BarAIShortcut& value) {
    change(m_askAIShortcut, value, &Settings::askAIShortcutChanged);
    if (isLoaded) {
        value.save(*d);
    }
}

// The bare assignment, without checks or registration. setBrowserLinksShortcut uses it both for
// the new shortcut and for putting the old one back.
void Settings::assignBrowserLinksShortcut(const BarAIShortcut& value) {
    change(m_browserLinksShortcut, value, &Settings::browserLinksShortcutChanged);
    write(QStringLiteral("browserLinksShortcut"), value.toJson());
}

// The quick-paste and plain-text masks never become equal through an assignment: taking the
// other's mask hands it the old one.
void Settings::setQuickPasteModifier(int value) {
    const int old = m_quickPasteModifier;
    // The new mask must be in place before the swap. With quick paste at 256 and plain text at
    // 512, assigning 512 here calls setPlainTextModifier(256); that call already finds 512 in
    // m_quickPasteModifier, sees no clash and ends the exchange. Each setter then writes its own
    // mask.
    change(m_quickPasteModifier, value, &Settings::quickPasteModifierChanged);
    // The comparison with the old mask stops endless recursion: if both masks were loaded as 256,
    // assigning 256 again would otherwise make the two setters call each other forever.
    if (isLoaded && value != old && value == m_plainTextModifier) {
        setPlainTextModifier(old);
    }
    write(QStringLiteral("quickPasteModifier"), value);
}

void Settings::setPlainTextModifier(int value) {
    const int old = m_plainTextModifier;
    change(m_plainTextModifier, value, &Settings::plainTextModifierChanged);
    // The mirror of the check in setQuickPasteModifier; both must keep the same conditions for the
    // swap to end after one nested call.
    if (isLoaded && value != old && value == m_quickPasteModifier) {
        setQuickPasteModifier(old);
    }
    write(QStringLiteral("plainTextModifier"), value);
}

void Settings::setLaunchAtLogin(bool value) {
    change(m_launchAtLogin, value, &Settings::launchAtLoginChanged);
    // Loading a stored value must not act on the system, so the side effect waits until the
    // settings are loaded. After that it runs on every assignment, even when the value is
    // unchanged.
    if (isLoaded) {
        d->setValue(QStringLiteral("launchAtLogin"), value);
        sideEffects.setLaunchAtLogin(value);
    }
}

void Settings::setHideOnClickOutside(bool value) {
    change(m_hideOnClickOutside, value, &Settings::hideOnClickOutsideChanged);
    write(QStringLiteral("hideOnClickOutside"), value);
}

void Settings::setPlaySound(bool value) {
    change(m_playSound, value, &Settings::playSoundChanged);
    write(QStringLiteral("playSound"), value);
}

void Settings::setPlaySoundOnCopy(bool value) {
    change(m_playSoundOnCopy, value, &Settings::playSoundOnCopyChanged);
    write(QStringLiteral("playSoundOnCopy"), value);
}

void Settings::setPromoteOnPaste(bool value) {
    change(m_promoteOnPaste, value, &Settings::promoteOnPasteChanged);
    write(QStringLiteral("promoteOnPaste"), value);
}

void Settings::setIgnoreConcealed(bool value) {
    change(m_ignoreConcealed, value, &Settings::ignoreConcealedChanged);
    write(QStringLiteral("ignoreConcealed"), value);
}

void Settings::setDeletePermanently(bool value) {
    change(m_deletePermanently, value, &Settings::deletePermanentlyChanged);
    write(QStringLiteral("deletePermanently"), value);
}

// The list is taken in the order given. Sorting and leaving out duplicates is done in
// addIgnoredSourceApp before it comes here.
void Settings::setIgnoredSourceAppBundleIDs(const QStringList& value) {
    change(m_ignoredSourceAppBundleIDs, value, &Settings::ignoredSourceAppBundleIDsChanged);
    write(QStringLiteral("ignoredSourceAppBundleIDs"), value);
}

void Settings::setBarHeight(double value) {
    // As with the history limit, a height is brought into range only after loading, and the
    // clamped height is the one announced and written.
    if (isLoaded) {
        value = clampedBarHeight(value);
    }
    change(m_barHeight, value, &Settings::barHeightChanged);
    write(QStringLiteral("barHeight"), m_barHeight);
}

void Settings::setShowBarResizeHandle(bool value) {
    change(m_showBarResizeHandle, value, &Settings::showBarResizeHandleChanged);
    write(QStringLiteral("showBarResizeHandle"), value);
}

void Settings::setShowMenuBarIcon(bool value) {
    change(m_showMenuBarIcon, value, &Settings::showMenuBarIconChanged);
    // Same pattern as setLaunchAtLogin: the icon is shown or hidden only for assignments made
    // after loading.
    if (isLoaded) {
        d->setValue(QStringLiteral("showMenuBarIcon"), value);
        sideEffects.setMenuBarIconVisible(value);
    }
}

void Settings::setOnboarded(bool value) {
    change(m_onboarded, value, &Settings::onboardedChanged);
    write(QStringLiteral("onboarded"), value);
}

void Settings::setICloudSync(bool value) {
    change(m_iCloudSync, value, &Settings::iCloudSyncChanged);
    write(QStringLiteral("iCloudSync"), value);
}

void Settings::setClipColorTheme(ClipColorTheme value) {
    change(m_clipColorTheme, value, &Settings::clipColorThemeChanged);
    write(QStringLiteral("clipColorTheme"), ClipColorThemes::rawValue(value));
}

void Settings::setClipColorAccentHex(const QString& value) {
    change(m_clipColorAccentHex, value, &Settings::clipColorAccentHexChanged);
    write(QStringLiteral("clipColorAccentHex"), value);
}
