/*
 * Builds the menu commands, the paste queue and the clip commands on first use and joins them to
 * the controller through hooks. A menu action runs a hook, which comes back to the controller and
 * goes on to one of these objects or to a window. The hooks hold a weak pointer to the controller
 * where they need it, so a late call does nothing or returns an empty value. The status icon and
 * the bar's More menu share the one set of menu commands.
 */
#include "App/AppController.h"
#include "App/EditorHooks.h"
#include "App/ModalStepHooks.h"

#include "Monitor/ClipCommands.h"
#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteCommands.h"
#include "Monitor/PasteQueue.h"
#include "Monitor/PasteService.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsTab.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Menus/StatusItemMenu.h"
#include "UI/Theme/CopyToastController.h"
#include "UI/Toolbar/BarToolbarMenu.h"
#include "Util/PlainTextAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QQuickWindow>

// Leaves an existing set alone, so pointers and references to the commands stay valid and the
// shared environments are filled once for each controller.
void AppController::makeMenuCommands() {
    if (m_menuCommands) {
        return;
    }
    QPointer<AppController> weak(this);
    // Wraps a method without arguments in a guarded closure. Methods with arguments, even
    // defaulted ones such as showSettings(), do not fit this pointer type and need their own
    // lambda.
    auto call = [weak](void (AppController::*method)()) {
        return [weak, method] {
            if (weak) {
                (weak.data()->*method)();
            }
        };
    };
    AppMenuCommands::Hooks hooks;
    hooks.showBar = call(&AppController::showBar);
    hooks.showBrowserLinks = [weak] {
        if (weak) {
            weak->showBrowserLinks(true);
        }
    };
    hooks.hideApplication = call(&AppController::hideBar);
    hooks.quit = call(&AppController::quit);
    hooks.pasteNextInQueue = [weak] {
        if (weak) {
            weak->pasteQueue().pasteNextInQueue();
        }
    };
    hooks.endPasteQueue = [weak] {
        if (weak) {
            weak->pasteQueue().endPasteQueue();
        }
    };
    hooks.pasteQueue = [weak] {
        AppMenuCommands::PasteQueueState state;
        // Reads the member instead of calling pasteQueue(), so that asking for the state does not
        // create a queue. Without one, the default state is returned.
        if (weak && weak->m_pasteQueue) {
            const PasteQueueSession& session = weak->m_pasteQueue->session();
            state.count = int(session.items().size());
            state.index = session.index();
            state.pasteInFlight = session.isDispatching();
        }
        return state;
    };
    hooks.isCapturePaused = [weak] { return weak && weak->monitor->isPaused(); };
    hooks.setCapturePaused = [weak](bool paused) {
        if (weak) {
            weak->monitor->setPaused(paused);
        }
    };
    hooks.canPasteItems = [weak](const QList<QUuid>& ids) {
        if (!weak) {
            return false;
        }
        QList<ClipItem> items;
        for (const QUuid& id : ids) {
            if (const auto item = ClipboardStore::shared().item(id)) {
                items.append(*item);
            }
        }
        // Missing clips are skipped above, so the sizes reveal them: three ids with one deleted
        // give two items, and the answer is false. pasteItems() applies the same size test when
        // the command runs.
        return items.size() == ids.size() && PasteCommands::canPasteItems(items);
    };
    hooks.pasteItems = [weak](const QList<QUuid>& ids) {
        if (weak) {
            weak->pasteItems(ids);
        }
    };
    hooks.startSelectionPasteQueue = call(&AppController::startSelectionPasteQueue);
    hooks.conversations = [weak] { return weak ? weak->conversationActivators() : QList<std::function<void()>>{}; };
    hooks.askAISelection = call(&AppController::askAISelection);
    hooks.clearHistory = [weak] {
        if (weak) {
            weak->clipCommands().clearHistory();
        }
    };
    hooks.showAlert = [weak](const QString& message, const QString& informative) {
        // The bar stays while the alert has the keyboard; the flag goes back to its own value.
        const bool previous = weak && weak->manualAutoHideSuppression;
        if (weak) {
            weak->manualAutoHideSuppression = true;
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillfen"), QString());
        PlainTextAlert::setTexts(box, message, informative);
        box.exec();
        // exec() runs a nested event loop in which the controller may be destroyed, so the pointer
        // is tested again before the flag is restored.
        if (weak) {
            weak->manualAutoHideSuppression = previous;
        }
    };
    hooks.showSettings = [weak] {
        if (weak) {
            weak->showSettings();
        }
    };
    hooks.showAbout = [weak] {
        if (weak) {
            weak->showSettings(SettingsTab::about);
        }
    };
    // Must come before the toolbar environment below, which stores a plain pointer to this object
    // without owning it.
    m_menuCommands = std::make_unique<AppMenuCommands>(std::move(hooks));
    installSettingsEnvironment();

    BarToolbarMenu::Environment& more = BarToolbarMenu::environment();
    more.commands = m_menuCommands.get();
    more.isManualAutoHideSuppressed = [weak] { return weak && weak->manualAutoHideSuppression; };
    more.setManualAutoHideSuppression = [weak](bool on) {
        if (weak) {
            weak->manualAutoHideSuppression = on;
        }
    };
    more.deletePinboard = [weak](const QUuid& boardID) {
        if (weak) {
            weak->clipCommands().deletePinboard(boardID);
        }
    };
}

AppMenuCommands& AppController::menuCommands() {
    makeMenuCommands();
    return *m_menuCommands;
}

void AppController::setMenuBarIconVisible(bool visible) {
    // A status item exists exactly while the icon is shown, so asking for the present state
    // changes nothing and does not build a second icon.
    if (visible == (statusItem != nullptr)) {
        return;
    }
    if (visible) {
        statusItem = std::make_unique<StatusItemMenu>(menuCommands());
        statusItem->show();
    } else {
        statusItem.reset();
    }
}

// Creates the queue at the first call and returns the same one afterwards, so its session carries
// over between commands.
PasteQueue& AppController::pasteQueue() {
    if (m_pasteQueue) {
        return *m_pasteQueue;
    }
    QPointer<AppController> weak(this);
    PasteQueue::Services services;
    services.store = &ClipboardStore::shared();
    services.workspace = Platform::services().workspace.get();
    services.paste = [weak](const ClipItem& item, const RunningApplication& target,
                            std::function<void(bool)> completion) {
        // Reports failure instead of dropping the call, so the queue is not left waiting for a
        // completion.
        if (!weak) {
            completion(false);
            return;
        }
        // Clips from the queue keep their copied format, unlike browser links, which are pasted as
        // plain text.
        PasteService::shared().paste(item, target, *weak->monitor, PasteFormat::asCopied, std::move(completion));
    };
    PasteQueue::Hooks hooks;
    // Both application hooks read the controller at the time of the call, so the queue sees the
    // current values and not those from its creation.
    hooks.pasteTarget = [weak] { return weak ? weak->pasteCommands().pasteTarget() : std::nullopt; };
    hooks.lastActiveApp = [weak] { return weak ? weak->lastActiveApp : std::nullopt; };
    hooks.isQuillfen = [weak](const RunningApplication& application) { return weak && weak->isQuillfen(application); };
    setModalStepHooks(hooks, weak);
    hooks.hideBar = [weak] {
        if (weak) {
            weak->hideBar();
        }
    };
    hooks.rebuildStatusMenu = [weak] {
        if (weak) {
            weak->rebuildStatusMenu();
        }
    };
    hooks.showToast = [weak](const QString& message, const QString& symbol, double seconds) {
        if (weak) {
            weak->copyToast().show(message, symbol, seconds);
        }
    };
    hooks.presentWindow = [weak] {
        if (weak) {
            weak->presentPasteQueueWindow();
        }
    };
    hooks.orderOutWindow = [weak] {
        if (weak) {
            weak->orderOutPasteQueueWindow();
        }
    };
    m_pasteQueue = std::make_unique<PasteQueue>(services, std::move(hooks));
    return *m_pasteQueue;
}

// The commands are brought up to date before the menu is filled from them; the reverse order would
// show the old state. With no icon there is nothing to refresh, and setMenuBarIconVisible() makes
// a new item when one is wanted.
void AppController::rebuildStatusMenu() {
    if (statusItem) {
        menuCommands().update();
        statusItem->populate();
    }
}

// Built once, like the queue. The hooks reach the paste commands and the queue through their
// accessors, so those are created only when a command needs them.
ClipCommands& AppController::clipCommands() {
    if (m_clipCommands) {
        return *m_clipCommands;
    }
    QPointer<AppController> weak(this);
    ClipCommands::Services services{&ClipboardStore::shared(), &Settings::shared()};
    ClipCommands::Hooks hooks;
    setModalStepHooks(hooks, weak);
    setEditorHooks(hooks, weak);
    hooks.reselectFile = [](const QString& url) { return FileAccessPrompt::reselect(url); };
    hooks.canPasteItems = [](const QList<ClipItem>& items) { return PasteCommands::canPasteItems(items); };
    hooks.pasteItems = [weak](const QList<ClipItem>& items) {
        if (weak) {
            weak->pasteCommands().pasteItems(items);
        }
    };
    hooks.startPasteQueue = [weak](const QList<ClipItem>& items) {
        if (weak) {
            weak->pasteQueue().startPasteQueue(items);
        }
    };
    hooks.showPreview = [weak](const ClipItem& item) {
        if (weak) {
            weak->showPreview(item);
        }
    };
    hooks.previewedItemID = [weak] { return weak ? weak->previewedItemID() : std::nullopt; };
    hooks.shareAnchor = [weak](const QRect& askedFrom) -> std::optional<ClipCommands::ShareAnchor> {
        // Prefers the bar's window and falls back to the focused window. If neither exists, the
        // result is empty and the caller has no anchor.
        QWindow* window = weak && weak->m_barController ? weak->m_barController->window() : nullptr;
        // A hidden window has no place on the screen for the picker to stand by.
        if (!window || !window->isVisible()) {
            window = QGuiApplication::focusWindow();
        }
        if (!window) {
            return std::nullopt;
        }
        // With no rectangle to point at, the whole window is the anchor: for a window of 800 by
        // 600, that is (0, 0) with size 800 by 600.
        if (askedFrom.isEmpty()) {
            return ClipCommands::ShareAnchor{window, QRectF(QPointF(0, 0), QSizeF(window->size()))};
        }
        // The rectangle arrives in screen coordinates and the anchor uses the window's own. With
        // the window's content at (100, 200), a corner at (500, 300) becomes (400, 100); the size
        // is unchanged.
        return ClipCommands::ShareAnchor{window, QRectF(window->mapFromGlobal(askedFrom.topLeft()), askedFrom.size())};
    };
    hooks.openConversation = [weak](const ConversationDraft& draft) {
        if (weak) {
            weak->openConversation(draft);
        }
    };
    m_clipCommands = std::make_unique<ClipCommands>(services, std::move(hooks));
    return *m_clipCommands;
}

void AppController::startSelectionPasteQueue() {
    pasteQueue().startSelectionPasteQueue();
}

void AppController::askAISelection() {
    clipCommands().askAISelection();
}

void AppController::performConversationResultAction(ConversationResultAction action, const QString& answer,
                                                    const std::optional<RunningApplication>& target,
                                                    std::function<void(bool)> completion) {
    pasteCommands().performConversationResultAction(action, answer, target, std::move(completion));
}

// Does not create the bar: without one, or without an anchor, nothing opens. The menu's
// environment is filled in makeMenuCommands(), not here.
void AppController::presentMoreMenu(QQuickItem* anchor) {
    if (m_barController && anchor) {
        BarToolbarMenu::present(anchor, m_barController->toolbarFocus());
    }
}
