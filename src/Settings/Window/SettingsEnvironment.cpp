#include "SettingsEnvironment.h"

#include "ClipboardStore.h"
#include "Settings.h"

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
