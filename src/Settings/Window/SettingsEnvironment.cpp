/*
 * Resolves the settings and clipboard store the panes work on: a pointer set in the environment
 * wins, otherwise the shared object is used.
 */
#include "Settings/Window/SettingsEnvironment.h"

#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"

SettingsEnvironment& SettingsEnvironment::shared() {
    static SettingsEnvironment environment;
    return environment;
}

Settings& SettingsEnvironment::settingsObject() const {
    return settings ? *settings : Settings::shared();
}

ClipboardStore& SettingsEnvironment::storeObject() const {
    return store ? *store : ClipboardStore::shared();
}
