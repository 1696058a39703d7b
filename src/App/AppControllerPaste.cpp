/*
 * Builds the paste commands and the bar's key handler, and passes the bar's paste, delete and key
 * requests to them. Clips named by id are looked up in the store first, so the commands get
 * current contents. Bar events pass through handleBarEvent(), which may apply the typed search
 * before the key handler acts. Both helpers are made on first use and kept by the controller.
 */
#include "App/AnalyticsReporting.h"
#include "App/AppController.h"
#include "App/ModalStepHooks.h"
#include "App/PermissionGuideHooks.h"

#include "Monitor/ClipCommands.h"

#include "App/AppBarKeyContext.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Monitor/PasteCommands.h"
#include "Monitor/PasteService.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Platform/SoundPlayer.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarKeyHandler.h"
#include "UI/Theme/CopyToastController.h"

#include <QPointer>

std::unique_ptr<PasteCommands> AppController::makePasteCommands() {
    Platform::Services& platform = Platform::services();
    PasteCommands::Services services;
    services.store = &ClipboardStore::shared();
    services.pasteService = &PasteService::shared();
    // A plain pointer, as are the other services: the monitor must exist before the first call to
    // pasteCommands() and outlive the commands.
    services.monitor = monitor.get();
    services.pasteboard = platform.pasteboard.get();
    services.workspace = platform.workspace.get();
    services.settings = &Settings::shared();
    services.sounds = &SoundPlayer::shared();
    // An absent or empty identifier leaves the default of Services in place.
    if (const QString own = platform.infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
        !own.isEmpty()) {
        services.ownBundleID = own;
    }

    QPointer<AppController> weak(this);
    PasteCommands::Hooks hooks;
    hooks.previousApp = [weak] { return weak ? weak->previousApp : std::nullopt; };
    hooks.lastActiveApp = [weak] { return weak ? weak->lastActiveApp : std::nullopt; };
    hooks.isQuillfen = [weak](const RunningApplication& application) { return weak && weak->isQuillfen(application); };
    hooks.hideBar = [weak] {
        if (weak) {
            weak->hideBar();
        }
    };
    setModalStepHooks(hooks, weak);
    hooks.showToast = [weak](const QString& message, const QString& symbol, double seconds) {
        if (weak) {
            weak->copyToast().show(message, symbol, seconds);
        }
    };
    hooks.checkAccessibility = [] { return Platform::services().accessibilityTrust->isTrusted(false); };
    // The selection is read when the command runs, so pages selected after this setup are
    // included.
    hooks.pasteSelectedBrowserPages = [weak] {
        if (weak) {
            weak->pasteBrowserPages(BrowserShelfModel::shared().selectedPages());
        }
    };
    hooks.copySelectedBrowserPages = [weak] {
        if (weak) {
            weak->copyBrowserPages(BrowserShelfModel::shared().selectedPages());
        }
    };
    setPermissionGuideHooks(hooks, weak);
    setAnalyticsHooks(hooks);
    return std::make_unique<PasteCommands>(std::move(services), std::move(hooks));
}

PasteCommands& AppController::pasteCommands() {
    if (!m_pasteCommands) {
        m_pasteCommands = makePasteCommands();
    }
    return *m_pasteCommands;
}

void AppController::pasteSelected() {
    pasteCommands().pasteSelected();
}

// An id that is no longer in the store pastes nothing.
void AppController::pasteClip(const QUuid& id) {
    // A click pastes the clicked clip alone; the multi-selection is left to Return.
    if (const std::optional<ClipItem> clip = ClipboardStore::shared().item(id)) {
        pasteCommands().pasteItem(*clip, PasteFormat::asCopied);
    }
}

void AppController::pasteItems(const QList<QUuid>& ids) {
    const ClipboardStore& store = ClipboardStore::shared();
    QList<ClipItem> items;
    // Keeps the order of the ids, and a repeated id adds its clip again, so the size test below
    // still holds with duplicates.
    for (const QUuid& id : ids) {
        if (const std::optional<ClipItem> clip = store.item(id)) {
            items.append(*clip);
        }
    }
    // A clip deleted meanwhile would silently shorten the joined text; paste nothing instead.
    if (items.size() == ids.size()) {
        pasteCommands().pasteItems(items);
    }
}

void AppController::deleteEffectiveSelection(bool permanently) {
    // Several clips are deleted only after the user agrees.
    clipCommands().deleteEffectiveSelection(permanently);
}

BarKeyHandler& AppController::barKeys() {
    if (!m_barKeys) {
        // The context comes first because the handler is given a reference to it. It is kept in a
        // member so that it lives on after this call.
        barKeyContext = std::make_unique<AppBarKeyContext>(*this);
        m_barKeys = std::make_unique<BarKeyHandler>(*barKeyContext, ClipboardStore::shared(), Settings::shared());
    }
    return *m_barKeys;
}

bool AppController::handleBarEvent(QObject* watched, QEvent* event) {
    // Anything but typing acts on the clips of the text typed so far.
    const bool typing = event && event->type() == QEvent::KeyPress &&
                        BarKeyHandler::isPrintableTextIntent(static_cast<const QKeyEvent&>(*event));
    // Example: after typing "abc", Return is not printable text, so the search for "abc" is
    // applied before Return reaches the handler. Another letter skips this step. A null event is
    // passed on without being read.
    if (event && !typing && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
        applyBarSearch();
    }
    return barKeys().handleEvent(watched, event);
}

bool AppController::handleBarCommandShortcut(const QKeyEvent& event) {
    return barKeys().handleBarCommandShortcut(event);
}
