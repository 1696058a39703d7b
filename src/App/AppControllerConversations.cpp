// Ask AI: the conversation windows the application keeps, and what they ask of it.
#include "App/AnalyticsReporting.h"
#include "App/AppController.h"

#include "Monitor/PasteCommands.h"
#include "Settings/Window/SettingsTab.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Conversation/ClipboardToggleMouseCapture.h"
#include "UI/Conversation/ConversationWindowController.h"
#include "UI/Menus/StatusItemMenu.h"

#include <QPointer>
#include <chrono>

namespace {

// Under X11 a click elsewhere reaches the bar as a loss of the keyboard, often before the click
// itself arrives; a hide that began this shortly before still counts as the bar being up.
constexpr std::chrono::milliseconds focusLossGrace{300};

// A null bar counts as not present. A bar that is hiding counts only if its hide has a recorded
// focus-loss start no more than 300 ms ago: 250 ms gives true, 350 ms gives false, and a hide
// without that start gives false at once.
bool barPresentedAtPress(const BarWindowController* bar) {
    if (!bar) {
        return false;
    }
    if (bar->isUp()) {
        return true;
    }
    const auto began = bar->focusLossHideStartedAt();
    return bar->phase().kind == BarPhaseKind::hiding && began &&
           std::chrono::steady_clock::now() - *began <= focusLossGrace;
}

} // namespace

// environment() hands out a reference, so these assignments change the shared hooks in place. The
// hooks can outlive the controller; each one tests the QPointer, which turns null when the
// controller is destroyed.
void AppController::setUpConversations() {
    QPointer<AppController> weak(this);
    ConversationViewModel::Hooks& hooks = ConversationWindowController::environment();
    hooks.showModelSettings = [weak] {
        if (weak) {
            weak->showSettings(SettingsTab::model);
        }
    };
    hooks.barUp = [weak] { return weak && weak->isBarUp(); };
    hooks.hideBar = [weak] {
        if (weak) {
            weak->hideBar();
        }
    };
    hooks.showBar = [weak] {
        if (weak) {
            weak->showBar();
        }
    };
    // Uses the grace rule above, where hooks.barUp asks isBarUp() alone.
    ClipboardToggleMouseCapture::setBarPresence([weak] { return weak && barPresentedAtPress(weak->barController()); });
}

void AppController::removeClosedConversations() {
    for (auto it = conversationWindows.begin(); it != conversationWindows.end();) {
        if ((*it)->isClosed()) {
            // Possibly inside the window's own close handling.
            it->release()->deleteLater();
            // The entry is already empty after release(), so erasing it destroys no window.
            // erase() returns the next position, which is why only the other branch advances.
            it = conversationWindows.erase(it);
        } else {
            ++it;
        }
    }
}

void AppController::openConversation(const ConversationDraft& draft) {
    hideBarAtOnce();
    removeClosedConversations();
    QPointer<AppController> weak(this);
    // Taken before the new window is presented and captured by value, so an answer goes to the
    // application chosen now, whatever is in front later.
    const std::optional<RunningApplication> target = pasteCommands().pasteTarget();
    auto conversation = std::make_unique<ConversationWindowController>(
        draft,
        [weak, target](ConversationResultAction action, const QString& answer, std::function<void(bool)> completion) {
            if (!weak) {
                // The caller still gets its answer when the controller is gone.
                completion(false);
                return;
            }
            weak->performConversationResultAction(action, answer, target, std::move(completion));
        });
    // The window stays at this address after the move; growth of the list moves only the owning
    // pointers.
    ConversationWindowController* opened = conversation.get();
    setConversationAnalytics(opened->session());
    conversationWindows.push_back(std::move(conversation));
    opened->onClose = [weak] {
        if (weak) {
            weak->removeClosedConversations();
            weak->rebuildStatusMenu();
        }
    };
    // Runs after the window joins the list, so that a menu built from conversationActivators() can
    // include it.
    rebuildStatusMenu();
    opened->present();
}

QList<std::function<void()>> AppController::conversationActivators() const {
    QList<std::function<void()>> activators;
    for (const auto& conversation : conversationWindows) {
        if (!conversation->isClosed()) {
            // A menu may keep this after the window is deleted; the QPointer then makes it do
            // nothing.
            activators.append([window = QPointer<ConversationWindowController>(conversation.get())] {
                if (window) {
                    window->present();
                }
            });
        }
    }
    return activators;
}
