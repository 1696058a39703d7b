#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ClipboardStore;
class PublicConfigurationStore;
class Settings;

// What the settings panes need from the rest of the program, handed in by the application at
// start-up (tests set their own). Unset entries make the matching control do nothing.
struct SettingsEnvironment {
    // Null: the shared ones.
    Settings* settings = nullptr;
    ClipboardStore* store = nullptr;
    PublicConfigurationStore* publicConfiguration = nullptr;
    // Asks first, then empties the history.
    std::function<void()> clearHistory;
    // Switches sync, telling why when it cannot be switched on.
    std::function<void()> toggleICloudSync;
    std::function<bool()> iCloudAvailable;
    // Whether the login item is really in place after a change.
    std::function<bool()> loginItemEnabled;
    // The file to export to; nothing when the user cancelled.
    std::function<std::optional<QString>()> chooseExportPath;
    // The program's own application identifier; empty when it has none.
    std::function<QString()> ownApplicationID;
    // The name of an installed application by identifier; nothing when it is not installed.
    std::function<std::optional<QString>(const QString&)> applicationName;
    // Asks to confirm a destructive change: title, message, confirming button; true to go ahead.
    std::function<bool(const QString&, const QString&, const QString&)> confirmRemoval;
    // The Privacy & Support window on "privacy" or "support".
    std::function<void(const QString& page)> showPrivacySupport;
    // The program's normal termination.
    std::function<void()> quit;

    static SettingsEnvironment& shared();
    Settings& settingsObject() const;
    ClipboardStore& storeObject() const;
};
