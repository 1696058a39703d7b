/*
 * Connects two shortcut coordinators to one platform hot-key service. Each coordinator registers
 * under its own identifier; a press comes back with that identifier, which selects the callback to
 * run. The service and the coordinators are created on first use, so the order in which callers
 * reach them does not matter.
 */
#include "Hotkey/HotKeyCenter.h"

#include "Platform/GlobalHotKeys.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/Settings.h"

#include <QPointer>
#include <QTimer>
#include <chrono>

namespace {

// Settings made without callbacks re-register what the shared settings hold, whichever instance calls them, through
// the shared centre made on first use. Set while the program loads, before any settings exist.
[[maybe_unused]] const bool defaultReloadsSet = [] {
    // Only the two functions are stored here; the shared settings and centre are not touched until
    // one of them runs.
    Settings::setDefaultHotkeyReloads(
        [] {
            const Settings& settings = Settings::shared();
            return HotKeyCenter::shared().registration().reload(
                BarAIShortcut{settings.hotkeyKeyCode(), settings.hotkeyModifiers()});
        },
        [] { return HotKeyCenter::shared().browserRegistration().reload(Settings::shared().browserLinksShortcut()); });
    return true;
}();

} // namespace

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter* instance = new HotKeyCenter();
    return *instance;
}

HotKeyCenter::HotKeyCenter(std::shared_ptr<GlobalHotKeys> hotKeys, HotKeyRegistrationCoordinator::Schedule schedule,
                           QObject* parent)
    : QObject(parent), globalHotKeys(std::move(hotKeys)), schedule(std::move(schedule)) {
    if (!this->schedule) {
        // The coordinators receive copies of this function, so it holds a weak pointer and does
        // nothing once the centre is gone.
        QPointer<HotKeyCenter> self(this);
        this->schedule = [self](double seconds, std::function<void()> work) {
            if (!self) {
                return;
            }
            const auto delay = std::chrono::milliseconds(qRound64(seconds * 1000));
            // With the centre as context, a pending timer is dropped when the centre is destroyed.
            // A delay of 1.0 becomes 1000 ms.
            QTimer::singleShot(delay, self.data(), std::move(work));
        };
    }
}

GlobalHotKeys& HotKeyCenter::hotKeys() {
    if (!globalHotKeys) {
        globalHotKeys = Platform::services().globalHotKeys;
    }
    return *globalHotKeys;
}

void HotKeyCenter::start() {
    start(Settings::shared());
}

void HotKeyCenter::start(const Settings& settings) {
    // A second start only reloads the shortcuts. Connecting again would run the action twice for
    // each press.
    if (!handlerInstalled) {
        connect(&hotKeys(), &GlobalHotKeys::pressed, this, &HotKeyCenter::handlePressed);
        handlerInstalled = true;
    }
    registration().reload(BarAIShortcut{settings.hotkeyKeyCode(), settings.hotkeyModifiers()});
    browserRegistration().reload(settings.browserLinksShortcut());
}

// Calling this creates the coordinator but registers nothing; that takes a reload.
HotKeyRegistrationCoordinator& HotKeyCenter::registration() {
    if (!m_registration) {
        m_registration = makeCoordinator(pasteBarIdentifier);
    }
    return *m_registration;
}

HotKeyRegistrationCoordinator& HotKeyCenter::browserRegistration() {
    if (!m_browserRegistration) {
        m_browserRegistration = makeCoordinator(browserLinksIdentifier);
    }
    return *m_browserRegistration;
}

// The functions built here capture this centre, which owns the resulting coordinator. They look up
// the service at each call, so making a coordinator does not yet require one.
std::unique_ptr<HotKeyRegistrationCoordinator> HotKeyCenter::makeCoordinator(quint32 identifier) {
    auto registerShortcut = [this, identifier](const BarAIShortcut& shortcut) -> std::optional<GlobalHotKeys::Handle> {
        // An empty result counts as a refusal, so the coordinator treats negative codes like a
        // combination the platform turned down.
        if (shortcut.keyCode < 0 || shortcut.modifiers < 0) {
            return std::nullopt;
        }
        return hotKeys().registerHotKey(identifier, shortcut.keyCode, shortcut.modifiers);
    };
    auto unregisterShortcut = [this](GlobalHotKeys::Handle handle) { hotKeys().unregisterHotKey(handle); };
    return std::make_unique<HotKeyRegistrationCoordinator>(registerShortcut, unregisterShortcut, schedule);
}

void HotKeyCenter::handlePressed(quint32 identifier) {
    if (identifier != pasteBarIdentifier && identifier != browserLinksIdentifier) {
        return;
    }
    // The press may arrive inside the platform's event filter: act on the next turn instead.
    QTimer::singleShot(0, this, [this, identifier] {
        // Chosen when the deferred call runs, so a callback replaced since the press is the one
        // used, and an empty one is skipped.
        const auto& action = identifier == pasteBarIdentifier ? onTrigger : onBrowserLinks;
        if (action) {
            action();
        }
    });
}
