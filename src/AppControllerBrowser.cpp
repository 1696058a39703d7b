/*
 * Turns browser pages into one text and pastes or copies it, or offers both in a context menu. The
 * menu leads into the same two commands as a direct call. Both ask BrowserShelfModel for the text
 * and end silently when it gives none. Pasting depends on browserBarTarget still running and on
 * what is in front, while copying needs no target.
 */
#include "AppController.h"

#include "AppMenuCommands.h"
#include "AutoHideSuppression.h"
#include "BrowserShelfModel.h"
#include "ClipboardMonitor.h"
#include "CopyToastController.h"
#include "Localization.h"
#include "PasteService.h"
#include "Pasteboard.h"
#include "PlatformServices.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

// The controller's commands on the pages of the bar's Browser section.

namespace {

// A transient text clip of the addresses, with no source: pasted or copied, never stored.
ClipItem pageClip(const QString& text) {
    ClipItem clip;
    clip.type = ClipType::text;
    clip.text = text;
    clip.createdAt = TimePoint::now();
    return clip;
}

const QString placeCursorMessage =
    QStringLiteral("Place the cursor in an input field and press the shortcut again to paste.");

} // namespace

void AppController::pasteBrowserPages(const QList<BrowserPage>& pages) {
    const std::optional<QString> text = BrowserShelfModel::shared().text(pages);
    if (!text) {
        return;
    }
    const Workspace& workspace = *Platform::services().workspace;
    // front can be empty, and then nothing is pasted. browserBarTarget is tested before its pid is
    // read, so the order of the conditions below matters.
    const std::optional<RunningApplication> front = workspace.frontmostApplication();
    const qint64 own = QCoreApplication::applicationPid();
    // Only into the application the bar was opened over, and only while nothing else came to the front.
    const bool targetReady = browserBarTarget && workspace.isRunning(browserBarTarget->pid) &&
                             browserBarTarget->pid != own && front &&
                             (front->pid == browserBarTarget->pid || isQuillfen(*front));
    if (!targetReady) {
        copyToast().show(localized(placeCursorMessage), QStringLiteral("cursorarrow"), 4.0);
        return;
    }
    hideBar();
    // The result may arrive after the controller is gone, so the callback holds a QPointer, which
    // turns null then. A failed paste shows the same message as a missing target.
    QPointer<AppController> weak(this);
    PasteService::shared().paste(
        pageClip(*text), browserBarTarget, *monitor, PasteFormat::plainText, [weak](bool pasted) {
            if (weak && !pasted) {
                weak->copyToast().show(localized(placeCursorMessage), QStringLiteral("cursorarrow"), 4.0);
            }
        });
}

void AppController::copyBrowserPages(const QList<BrowserPage>& pages) {
    const std::optional<QString> text = BrowserShelfModel::shared().text(pages);
    if (!text) {
        return;
    }
    Pasteboard& pasteboard = *Platform::services().pasteboard;
    const int before = pasteboard.changeCount();
    // The change counts on both sides of the write bracket it: 7 and 8 mean it changed the
    // clipboard, 7 and 7 that it did not. The monitor gets both counts in either case.
    const int after = PasteService::shared().copyPrepared(pageClip(*text), PasteFormat::plainText, pasteboard);
    monitor->noteOwnWrite(before, after);
    // Said only when the clipboard really changed, as a clip's copy does.
    if (after != before) {
        copyToast().show(localized(QStringLiteral("Copied to Clipboard")), QStringLiteral("checkmark.circle.fill"),
                         1.25);
    }
    hideBar();
}

void AppController::showBrowserPageMenu(const QString& pageID, QPoint globalPosition) {
    // Taken before the menu opens, so the command acts on these pages even if the shelf's change
    // while exec() runs its own event loop.
    const QList<BrowserPage> pages = BrowserShelfModel::shared().contextPages(pageID);
    if (pages.isEmpty()) {
        return;
    }
    QMenu menu;
    QAction* paste = menu.addAction(localized(QStringLiteral("Paste Selected Links")));
    QAction* copy = menu.addAction(localized(QStringLiteral("Copy Links")));
    QAction* chosen = AutoHideSuppression::during([this] { return manualAutoHideSuppression; },
                                                  [this](bool on) { manualAutoHideSuppression = on; },
                                                  [&] { return menu.exec(globalPosition); });
    // A dismissed menu gives null, which equals neither action, so nothing happens.
    if (chosen == paste) {
        pasteBrowserPages(pages);
    } else if (chosen == copy) {
        copyBrowserPages(pages);
    }
}
