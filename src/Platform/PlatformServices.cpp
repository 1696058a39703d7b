#include "PlatformServices.h"

#include "GlobalHotKeys.h"
#include "InfoDictionary.h"
#include "LoginItem.h"
#include "Offline/MemoryUserDefaults.h"
#include "Offline/RecordingGlobalHotKeys.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "X11/SettingsUserDefaults.h"

#include <QGuiApplication>

namespace Platform {

namespace {

std::optional<Services>& current() {
    static std::optional<Services> set;
    return set;
}

} // namespace

Services makeOfflineServices() {
    Services s;
    s.userDefaults = std::make_shared<MemoryUserDefaults>();
    s.globalHotKeys = std::make_shared<RecordingGlobalHotKeys>();
    return s;
}

Services makeDesktopServices() {
    Services s = makeOfflineServices();
    s.userDefaults = std::make_shared<SettingsUserDefaults>();
    return s;
}

Services& services() {
    auto& set = current();
    if (!set) {
        const bool desktop = QGuiApplication::platformName() == QLatin1String("xcb");
        set = desktop ? makeDesktopServices() : makeOfflineServices();
    }
    return *set;
}

void setServices(Services replacement) {
    current() = std::move(replacement);
}

} // namespace Platform
