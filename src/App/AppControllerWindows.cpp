/*
 * Creates the windows around the bar when they are first needed: the card menu, the clip preview,
 * the shortcut guide and the paste queue. Each is given hooks that lead back to the controller's
 * command objects through a QPointer, so a late callback does nothing once the controller is gone.
 * Queries and close calls leave a window that was never made unmade. The code also decides whether
 * the bar stays up when the guide closes, and supplies what is needed to keep other windows above
 * the bar.
 */
#include "App/AppController.h"

#include "Monitor/ClipCommands.h"
#include "Monitor/PasteCommands.h"
#include "Monitor/PasteQueue.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Guides/ShortcutHelpController.h"
#include "UI/Menus/ClipCardMenu.h"
#include "UI/PasteQueue/PasteQueueWindowController.h"
#include "UI/Preview/ClipPreviewController.h"
#include "UI/Windows/WindowsAboveBar.h"
#include "Util/FileAccessStore.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace {
// How long the bar waits for the window manager to give it the keyboard back from the guide.
constexpr int refocusGraceMs = 1000;
} // namespace

// Built once with all its hooks and then reused; the reference stays valid as long as the
// controller keeps m_cardMenu.
ClipCardMenu& AppController::cardMenu() {
    if (m_cardMenu) {
        return *m_cardMenu;
    }
    QPointer<AppController> weak(this);
    // Each command runs only while the controller is alive.
    const auto with = [weak](auto action) {
        // The generic argument list lets one wrapper serve hooks of different shapes, such as
        // copyItem with an item and pasteItem with an item and a format. The wrapper returns
        // nothing, so it suits commands but not questions.
        return [weak, action](auto&&... args) {
            if (weak) {
                action(*weak, args...);
            }
        };
    };
    ClipCardMenu::Hooks hooks;
    // This hook returns an answer and needs no controller, so it does not go through the wrapper.
    hooks.canPasteItems = [](const QList<ClipItem>& items) { return PasteCommands::canPasteItems(items); };
    hooks.pasteItems =
        with([](AppController& c, const QList<ClipItem>& items) { c.pasteCommands().pasteItems(items); });
    hooks.startPasteQueue =
        with([](AppController& c, const QList<ClipItem>& items) { c.pasteQueue().startPasteQueue(items); });
    hooks.askAI = with([](AppController& c, const ClipItem& item) { c.clipCommands().askAI(item); });
    hooks.copyItem = with([](AppController& c, const ClipItem& item) { c.pasteCommands().copyItem(item); });
    hooks.copyImageText = with([](AppController& c, const ClipItem& item) { c.pasteCommands().copyImageText(item); });
    hooks.showPreview = with([](AppController& c, const ClipItem& item) { c.showPreview(item); });
    // The card menu acts on the clip as a whole and passes nullopt, while the preview's hook of
    // the same name passes one particular entry.
    hooks.restoreFileAccess =
        with([](AppController& c, const ClipItem& item) { c.clipCommands().restoreFileAccess(item, std::nullopt); });
    hooks.pasteItem = with(
        [](AppController& c, const ClipItem& item, PasteFormat format) { c.pasteCommands().pasteItem(item, format); });
    hooks.editItem =
        with([](AppController& c, const ClipItem& item, bool tools) { c.clipCommands().editItem(item, tools); });
    hooks.showSharePicker = with([](AppController& c, const ClipItem& item, const QRect& cardArea) {
        c.clipCommands().showSharePicker(item, cardArea);
    });
    hooks.deleteSelection =
        with([](AppController& c, const ClipItem& item) { c.clipCommands().deleteSelection(item); });
    hooks.setManualAutoHideSuppression = with([](AppController& c, bool on) { c.manualAutoHideSuppression = on; });
    m_cardMenu = std::make_unique<ClipCardMenu>(ClipboardStore::shared(), std::move(hooks));
    return *m_cardMenu;
}

void AppController::showCardMenu(const QUuid& id, const QPoint& globalPosition, const QRect& cardArea) {
    // The clip is looked up by its id at the moment of the request; if the store no longer has it,
    // no menu appears.
    if (const std::optional<ClipItem> clip = ClipboardStore::shared().item(id)) {
        cardMenu().show(*clip, globalPosition, cardArea);
    }
}

void AppController::showPreview(const ClipItem& item) {
    if (!m_preview) {
        QPointer<AppController> weak(this);
        ClipPreviewController::Hooks hooks;
        // Reads as false when the controller is gone.
        hooks.isBarUp = [weak] { return weak && weak->isBarUp(); };
        hooks.showBar = [weak](const std::optional<QUuid>& lastPreviewed) {
            if (!weak) {
                return;
            }
            weak->showBar();
            // Opening the bar selects its first clip; the user stepped to this one in the preview.
            ClipboardStore& clips = ClipboardStore::shared();
            // The previewed clip may not be among the visible clips, in which case indexOf is
            // negative and the selection made by showBar stays.
            if (lastPreviewed && clips.visibleClips().indexOf(*lastPreviewed) >= 0) {
                clips.replaceSelection({*lastPreviewed});
            }
        };
        hooks.move = [weak](int step) {
            if (weak) {
                weak->clipCommands().movePreview(step);
            }
        };
        hooks.model.copyImageText = [weak](const ClipItem& clip) {
            if (weak) {
                weak->pasteCommands().copyImageText(clip);
            }
        };
        hooks.model.restoreFileAccess = [weak](const ClipItem& clip, const QString& entry) {
            if (weak) {
                weak->clipCommands().restoreFileAccess(clip, entry);
            }
        };
        m_preview = std::make_unique<ClipPreviewController>(ClipboardStore::shared(), std::move(hooks));
    }
    // Called for a new and for an existing preview alike, so asking for another clip reuses the
    // same window.
    m_preview->show(item);
}

bool AppController::isPreviewVisible() const {
    return m_preview && m_preview->isVisible();
}

void AppController::closePreview() {
    if (m_preview) {
        m_preview->close();
    }
}

// Gives nullopt when no preview has been made, otherwise whatever the preview controller reports.
std::optional<QUuid> AppController::previewedItemID() const {
    return m_preview ? m_preview->previewedID() : std::nullopt;
}

void AppController::presentShortcutHelp(QQuickItem* anchor) {
    if (!m_help) {
        QPointer<AppController> weak(this);
        ShortcutHelpController::Hooks hooks;
        hooks.setPresented = [weak](bool presented) {
            if (weak) {
                weak->setBarHelpPresented(presented);
            }
        };
        hooks.focusBar = [weak] {
            // The bar must be up and have a window before the keyboard can be handed back to it.
            if (weak && weak->isBarUp() && weak->m_barController->window()) {
                // This flag is what gives the bar its grace period. It has to be set before
                // setBarHelpPresented(false) runs, because that call reads and clears it.
                weak->barRefocusRequested = true;
                weak->m_barController->window()->raise();
                weak->m_barController->window()->requestActivate();
            }
        };
        m_help = std::make_unique<ShortcutHelpController>(std::move(hooks));
    }
    m_help->present(anchor);
}

void AppController::setBarHelpPresented(bool presented) {
    barHelpPresented = presented;
    if (presented) {
        return;
    }
    // The bar may have lost the keyboard while the guide was open; it hides unless it has it back.
    // When the guide handed the keyboard back, the window manager answers in its own time: until
    // then the bar is inactive although nobody clicked elsewhere.
    const int grace = barRefocusRequested ? refocusGraceMs : 0;
    // Used up here, so a later close of the guide does not inherit the grace period.
    barRefocusRequested = false;
    barKeyLossAfterHelp.lost(
        this,
        [this] {
            // These conditions are read when the check runs, not when it is requested. By then the
            // guide may be open again, hiding may be suppressed or switched off, or the bar may
            // already be down. isBarUp also has to pass before m_barController is used below.
            if (manualAutoHideSuppression || barHelpPresented || !Settings::shared().hideOnClickOutside() ||
                !isBarUp()) {
                return;
            }
            const QQuickWindow* bar = m_barController->window();
            // A bar that is active again has its keyboard back and stays; only an inactive one is
            // hidden.
            if (bar && !bar->isActive()) {
                hideBar();
            }
        },
        grace);
}

void AppController::keepWindowsAboveBar() {
    QPointer<AppController> weak(this);
    // The bar's window is looked up at each call instead of being stored, so this can be set up
    // before the bar exists. Null means there is no bar window to stay above.
    windowsAboveBar = std::make_unique<WindowsAboveBar>(
        [weak]() -> QWindow* { return weak && weak->m_barController ? weak->m_barController->window() : nullptr; },
        [](QWindow* window, QWindow* parent) {
            // The workspace service may be missing, and then no window relation is set.
            if (Workspace* workspace = Platform::services().workspace.get()) {
                workspace->setTransientFor(window, parent);
            }
        });
}

void AppController::presentPasteQueueWindow() {
    if (!m_queueWindow) {
        QPointer<AppController> weak(this);
        PasteQueueViewModel::Hooks hooks;
        hooks.pasteNext = [weak] {
            if (weak) {
                weak->pasteQueue().pasteNextInQueue();
            }
        };
        hooks.endQueue = [weak] {
            if (weak) {
                weak->pasteQueue().endPasteQueue();
            }
        };
        hooks.rebuildStatusMenu = [weak] {
            if (weak) {
                weak->rebuildStatusMenu();
            }
        };
        // The window works on the paste queue's own session, so it shows the same queue that the
        // hooks above advance and end.
        m_queueWindow =
            std::make_unique<PasteQueueWindowController>(pasteQueue().session(), Settings::shared(), std::move(hooks));
    }
    m_queueWindow->present();
}

void AppController::orderOutPasteQueueWindow() {
    // Hides the window without discarding the controller, so a later present uses the same one.
    if (m_queueWindow) {
        m_queueWindow->orderOut();
    }
}
