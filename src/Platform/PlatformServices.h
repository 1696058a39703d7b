#pragma once

#include <memory>

class UserDefaults;
class InfoDictionary;
class Workspace;
class LoginItem;
class SystemLog;
class GlobalHotKeys;
class TextRecognitionEngine;
class Pasteboard;
class KeyEventPoster;
class AccessibilityTrust;
class InstanceChannel;
class Compositor;
class SecretStore;
class SystemSettings;
class BrowserSessions;

namespace Platform {

// The set of platform services in use. Tests replace single members with fakes.
struct Services {
    std::shared_ptr<UserDefaults> userDefaults;
    std::shared_ptr<InfoDictionary> infoDictionary;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<GlobalHotKeys> globalHotKeys;
    std::shared_ptr<TextRecognitionEngine> textRecognition;
    // The general pasteboard.
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<KeyEventPoster> keyEventPoster;
    std::shared_ptr<AccessibilityTrust> accessibilityTrust;
    // One running copy per user and display.
    std::shared_ptr<InstanceChannel> instanceChannel;
    std::shared_ptr<Compositor> compositor;
    std::shared_ptr<SecretStore> secretStore;
    std::shared_ptr<SystemSettings> systemSettings;
    // The browsers' open pages.
    std::shared_ptr<BrowserSessions> browserSessions;
};

// The services in use: made on first use, the X11 set on the xcb platform, else the offline set.
Services& services();
// Replaces the whole set (tests, or a run that wants the offline set on X11).
void setServices(Services replacement);
Services makeOfflineServices();
Services makeDesktopServices();

} // namespace Platform
