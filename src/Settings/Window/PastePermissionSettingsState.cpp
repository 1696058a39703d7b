/*
 * Keeps the last known answer to whether pasting is permitted and derives the section's texts from
 * it. The platform is reached only through the three functions in Operations, each of which may be
 * unset. refresh() is the one place that updates the answer after construction, and
 * openSystemSettings() calls it before and after its work.
 */
#include "Settings/Window/PastePermissionSettingsState.h"

#include "Language/Localization.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/PlatformServices.h"

PastePermissionSettingsState::PastePermissionSettingsState(QObject* parent)
    : PastePermissionSettingsState(platformOperations(), parent) {}

PastePermissionSettingsState::PastePermissionSettingsState(Operations operations, QObject* parent)
    : QObject(parent), operations(std::move(operations)) {
    // The parameter has the member's name and has been moved from, so `this->` is needed to reach
    // the functions. A missing check counts as not granted, and an initial grant does not emit
    // becameGranted().
    m_isGranted = this->operations.checkPermission && this->operations.checkPermission();
    connect(&Localization::shared(), &Localization::languageDidChange, this, &PastePermissionSettingsState::changed);
}

PastePermissionSettingsState::Operations PastePermissionSettingsState::platformOperations() {
    Operations operations;
    // Passing false only queries, so refresh() can run often without a prompt; a missing trust
    // service counts as not granted.
    operations.checkPermission = [] {
        const auto& trust = Platform::services().accessibilityTrust;
        return trust && trust->isTrusted(false);
    };
    operations.requestPermission = [] {
        if (const auto& trust = Platform::services().accessibilityTrust) {
            trust->isTrusted(true);
        }
    };
    // X11 keeps no list of programs allowed to post keys: the server offers XTEST to every client
    // or to none, so there is no place to open.
    return operations;
}

void PastePermissionSettingsState::refresh() {
    const bool granted = operations.checkPermission && operations.checkPermission();
    if (granted == m_isGranted) {
        return;
    }
    // Stored before the signals, so their handlers read the new state. becameGranted() follows
    // only a turn from missing to granted, not a loss.
    m_isGranted = granted;
    Q_EMIT changed();
    if (granted) {
        Q_EMIT becameGranted();
    }
}

void PastePermissionSettingsState::openSystemSettings() {
    // Picks up a permission granted since the last check, so it is not requested again below.
    // Where there are no settings to open, this check is all the button does.
    refresh();
    if (!operations.openSettings) {
        return;
    }
    if (!m_isGranted && operations.requestPermission) {
        operations.requestPermission();
    }
    const bool failed = !operations.openSettings();
    // Signals only when the outcome differs: two failures in a row signal once, and a later
    // success clears the mark.
    if (failed != m_settingsOpenFailed) {
        m_settingsOpenFailed = failed;
        Q_EMIT changed();
    }
    // The request or the opened settings may already have brought the permission.
    refresh();
}

QString PastePermissionSettingsState::statusLabel() const {
    return localized(m_isGranted ? QStringLiteral("Permission enabled") : QStringLiteral("Permission not enabled"));
}

QString PastePermissionSettingsState::statusSymbol() const {
    return m_isGranted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QString PastePermissionSettingsState::statusDescription() const {
    return localized(m_isGranted
                         ? QStringLiteral("Ready to paste into the original app.")
                         : QStringLiteral("Enable permission to paste selected content into the original app."));
}

// Depends on whether there are settings to open, not on the permission. With platformOperations(),
// which leaves openSettings unset, it is "Check Again".
QString PastePermissionSettingsState::buttonTitle() const {
    return localized(canOpenSettings() ? QStringLiteral("Open System Settings") : QStringLiteral("Check Again"));
}
