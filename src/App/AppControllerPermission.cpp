/*
 * Shows the guide for direct paste and closes it once the shared state reports it finished. The
 * paste commands and the state's own action both lead to showPastePermissionGuide(), which either
 * confirms with a toast or presents a single guide window.
 */
#include "App/AppController.h"
#include "App/PermissionGuideHooks.h"

#include "Language/Localization.h"
#include "UI/Guides/PastePermissionGuideController.h"
#include "UI/Guides/PastePermissionGuideState.h"
#include "UI/Theme/CopyToastController.h"

void setPermissionGuideHooks(PasteCommands::Hooks& hooks, QPointer<AppController> weak) {
    // The passed value is ignored; the shared state refreshes itself instead.
    hooks.setAccessibilityGranted = [](bool) { PastePermissionGuideState::shared().refresh(); };
    hooks.showPastePermissionGuide = [weak] {
        if (weak) {
            weak->showPastePermissionGuide();
        }
    };
}

void AppController::startPermissionGuide() {
    QPointer<AppController> weak(this);
    PastePermissionGuideState::setShowGuideAction([weak] {
        if (weak) {
            weak->showPastePermissionGuide();
        }
    });
}

void AppController::showPastePermissionGuide() {
    PastePermissionGuideState& state = PastePermissionGuideState::shared();
    if (state.finish()) {
        if (permissionGuide) {
            permissionGuide->close();
        }
        copyToast().show(localized(QStringLiteral("Direct paste enabled.")), QStringLiteral("checkmark"), 2.0);
        return;
    }
    hideBar();
    if (!permissionGuide) {
        QPointer<AppController> weak(this);
        PastePermissionGuideController::Options options;
        // X11 keeps no list of programs allowed to post keys, so there is nothing to open: the
        // guide's button checks again.
        options.onClose = [weak] {
            // Clearing the pointer lets the next request build a new guide. Deletion is deferred
            // because this runs from the guide's own close callback.
            if (weak && weak->permissionGuide) {
                weak->permissionGuide->deleteLater();
                weak->permissionGuide = nullptr;
            }
        };
        permissionGuide = new PastePermissionGuideController(state, std::move(options), this);
    }
    // A guide that is already open is presented again, not duplicated.
    permissionGuide->present();
}

PastePermissionGuideController* AppController::permissionGuideController() const {
    return permissionGuide;
}
