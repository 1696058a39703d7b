#pragma once

#include "Hotkey/HotKeyRegistrationCoordinator.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class GlobalHotKeys;
class Settings;

// Owner of the two global shortcuts (Paste Bar, Browser Links) and their press handling.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 pasteBarIdentifier = 1;
    static constexpr quint32 browserLinksIdentifier = 2;

    // Made on first use over the platform's global hot keys; lives for the whole process.
    static HotKeyCenter& shared();

    // Without hot keys, the platform's are taken on first use. Without a schedule, retries run
    // on this object's thread through single-shot timers.
    explicit HotKeyCenter(std::shared_ptr<GlobalHotKeys> hotKeys = {},
                          HotKeyRegistrationCoordinator::Schedule schedule = {}, QObject* parent = nullptr);

    // Run on the next turn of the event loop after the matching shortcut is pressed.
    std::function<void()> onTrigger;
    std::function<void()> onBrowserLinks;

    // Starts listening for presses (once) and registers both shortcuts from the settings.
    void start();
    void start(const Settings& settings);

    HotKeyRegistrationCoordinator& registration();
    HotKeyRegistrationCoordinator& browserRegistration();

private:
    GlobalHotKeys& hotKeys();
    std::unique_ptr<HotKeyRegistrationCoordinator> makeCoordinator(quint32 identifier);
    void handlePressed(quint32 identifier);

    std::shared_ptr<GlobalHotKeys> globalHotKeys;
    HotKeyRegistrationCoordinator::Schedule schedule;
    std::unique_ptr<HotKeyRegistrationCoordinator> m_browserRegistration;
    bool handlerInstalled = false;
    std::unique_ptr<HotKeyRegistrationCoordinator> m_registration;
};
