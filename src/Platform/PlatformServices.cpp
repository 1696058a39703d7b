/*
 * Builds the set of platform services and keeps it for the process. services() makes the set on
 * first use, choosing by the Qt platform name, and later calls return the same stored object. The
 * desktop set begins as a complete offline set whose members are then replaced, so a member
 * without a desktop version still has a working object. setServices() exchanges the stored set,
 * while code that copied a shared_ptr earlier keeps its old service alive.
 */
#include "Platform/PlatformServices.h"

#include "Platform/AccessibilityTrust.h"
#include "Platform/Compositor.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/InfoDictionary.h"
#include "Platform/InstanceChannel.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/LoginItem.h"
#include "Platform/Offline/MemoryInfoDictionary.h"
#include "Platform/Offline/MemoryLoginItem.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/RecordingGlobalHotKeys.h"
#include "Platform/Offline/RecordingKeyEventPoster.h"
#include "Platform/Offline/RecordingSystemLog.h"
#include "Platform/Offline/RecordingSystemSettings.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Platform/Offline/ScriptedBrowserSessions.h"
#include "Platform/Offline/ScriptedCompositor.h"
#include "Platform/Offline/ScriptedInstanceChannel.h"
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/Pasteboard.h"
#include "Platform/SecretStore.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemSettings.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Platform/X11/AutostartLoginItem.h"
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Platform/X11/DesktopSystemSettings.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/KeychainSecretStore.h"
#include "Platform/X11/LocalSocketInstanceChannel.h"
#include "Platform/X11/ModuleTextRecognitionEngine.h"
#include "Platform/X11/ResourceInfoDictionary.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Platform/X11/SyslogSystemLog.h"
#include "Platform/X11/X11Compositor.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11GlobalHotKeys.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/XTestAccessibilityTrust.h"
#include "Platform/X11/XTestKeyEventPoster.h"

#include <QGuiApplication>
#include <QStandardPaths>

namespace Platform {

namespace {

// Empty until services() or setServices() fills it. A function-local static is built at the first
// call, so it does not depend on the order in which globals of different source files are
// initialised. Its contents have no lock, so filling or replacing the set must not overlap with
// use on another thread.
std::optional<Services>& current() {
    static std::optional<Services> set;
    return set;
}

} // namespace

// Gives a value to each member of Services. makeDesktopServices() builds on that, so a new member
// needs a line here as well. Each call makes new objects, so what one set records does not show up
// in another.
Services makeOfflineServices() {
    Services s;
    s.userDefaults = std::make_shared<MemoryUserDefaults>();
    // The real entries, in a dictionary that tests may change.
    s.infoDictionary = std::make_shared<MemoryInfoDictionary>(ResourceInfoDictionary().dictionary());
    s.workspace = std::make_shared<ScriptedWorkspace>();
    s.loginItem = std::make_shared<MemoryLoginItem>();
    s.systemLog = std::make_shared<RecordingSystemLog>();
    s.globalHotKeys = std::make_shared<RecordingGlobalHotKeys>();
    s.textRecognition = std::make_shared<ScriptedTextRecognitionEngine>();
    s.pasteboard = std::make_shared<MemoryPasteboard>();
    s.keyEventPoster = std::make_shared<RecordingKeyEventPoster>();
    s.accessibilityTrust = std::make_shared<ScriptedAccessibilityTrust>();
    s.instanceChannel = std::make_shared<ScriptedInstanceChannel>();
    s.compositor = std::make_shared<ScriptedCompositor>();
    s.secretStore = std::make_shared<MemorySecretStore>();
    s.systemSettings = std::make_shared<RecordingSystemSettings>();
    s.browserSessions = std::make_shared<ScriptedBrowserSessions>();
    return s;
}

Services makeDesktopServices() {
    Services s = makeOfflineServices();
    // Made before the user defaults, whose callback copies this pointer. In the other order the
    // callback would write to the recording log of the offline set.
    s.systemLog = std::make_shared<SyslogSystemLog>();
    // The callback owns a share of the log, which keeps the log alive as long as the callback. It
    // goes on writing there even if systemLog is replaced later.
    s.userDefaults =
        std::make_shared<SettingsUserDefaults>([log = s.systemLog](const QString& line) { log->write(line); });
    s.infoDictionary = std::make_shared<ResourceInfoDictionary>();
    s.workspace = std::make_shared<DesktopWorkspace>();
    s.loginItem = std::make_shared<AutostartLoginItem>();
    s.textRecognition = std::make_shared<ModuleTextRecognitionEngine>();
    // The channel gets the user's runtime directory and the display name; the latter is an empty
    // string when DISPLAY is not set.
    s.instanceChannel = std::make_shared<LocalSocketInstanceChannel>(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), qEnvironmentVariable("DISPLAY"));
    s.secretStore = std::make_shared<KeychainSecretStore>();
    s.systemSettings = std::make_shared<DesktopSystemSettings>();
    s.browserSessions = std::make_shared<ChromiumBrowserSessions>();
    // The X services need the display; without it (xcb failed to connect, or no GUI application
    // yet) the recording fakes stay in place.
    if (X11Connection::connection()) {
        // The connection is tested once, while the set is made. A connection that appears later
        // does not bring these five services into a set that already exists.
        s.globalHotKeys = std::make_shared<X11GlobalHotKeys>();
        s.pasteboard = std::make_shared<X11Pasteboard>();
        s.keyEventPoster = std::make_shared<XTestKeyEventPoster>();
        s.accessibilityTrust = std::make_shared<XTestAccessibilityTrust>();
        s.compositor = std::make_shared<X11Compositor>();
    }
    return s;
}

// The first call settles the choice. Before a QGuiApplication exists the platform name is empty,
// so a call that early picks the offline set, which then stays until setServices() replaces it.
Services& services() {
    auto& set = current();
    if (!set) {
        // Other platform names, such as "offscreen" or "wayland", get the offline set.
        const bool desktop = QGuiApplication::platformName() == QLatin1String("xcb");
        set = desktop ? makeDesktopServices() : makeOfflineServices();
    }
    return *set;
}

// When a set already exists it is assigned in place, so references obtained from services() stay
// valid and show the new members. Called before the first services(), it also keeps the default
// set from being built.
void setServices(Services replacement) {
    current() = std::move(replacement);
}

} // namespace Platform
