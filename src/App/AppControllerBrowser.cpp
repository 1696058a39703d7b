#include "App/AppController.h"

#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Language/Localization.h"
#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteQueue.h"
#include "Monitor/PasteService.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Theme/CopyToastController.h"
#include "Util/AutoHideSuppression.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

// The controller's commands on open browser pages: the Browser Links panel and the pages of the
// bar's Browser section.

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
    LOCALIZABLE("Place the cursor in an input field and press the shortcut again to paste.");

} // namespace

void AppController::pasteBrowserPages(const QList<BrowserPage>& pages) {
    const std::optional<QString> text = BrowserShelfModel::shared().text(pages);
    if (!text) {
        return;
    }
    const Workspace& workspace = *Platform::services().workspace;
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
    if (chosen == paste) {
        pasteBrowserPages(pages);
    } else if (chosen == copy) {
        copyBrowserPages(pages);
    }
}

void AppController::showBrowserLinks(bool fromMenu) {
    const std::optional<RunningApplication> front = Platform::services().workspace->frontmostApplication();
    std::optional<RunningApplication> target;
    if (front && !isQuillfen(*front)) {
        target = front;
    } else if (isBarUp() && browserBarTarget) {
        // The bar takes the keyboard here, so this program is in front while it is up; the application
        // it opened over is the one the user works in. It gets the keyboard back as the bar goes, which
        // must not close the panel.
        target = browserBarTarget;
    } else if (fromMenu) {
        // The menu was used, so this program is in front: the application before it gets the paste.
        target = lastActiveApp;
    }
    hideBar();
    pasteQueue().endPasteQueue();
    browserLinks().show(target);
}

void AppController::cancelBrowserLinks() {
    if (m_browserLinks) {
        m_browserLinks->cancel();
    }
}

void AppController::closeBrowserLinksForActivation(const RunningApplication& application) {
    if (!m_browserLinks) {
        return;
    }
    const BrowserLinkPanelModel& panel = m_browserLinks->model();
    if (panel.isPresented() && !panel.isPasting() && (!panel.target() || panel.target()->pid != application.pid)) {
        m_browserLinks->cancel();
    }
}

BrowserLinkWindowController& AppController::browserLinks() {
    if (m_browserLinks) {
        return *m_browserLinks;
    }
    QPointer<AppController> weak(this);
    BrowserLinkPanelModel::Hooks hooks;
    hooks.frontmost = [] { return Platform::services().workspace->frontmostApplication(); };
    hooks.isSelf = [weak](const RunningApplication& application) { return weak && weak->isQuillfen(application); };
    hooks.isRunning = [](qint64 pid) { return Platform::services().workspace->isRunning(pid); };
    hooks.paste = [weak](const QString& text, const RunningApplication& target, std::function<void(bool)> done) {
        if (!weak) {
            done(false);
            return;
        }
        PasteService::shared().paste(pageClip(text), target, *weak->monitor, PasteFormat::plainText, std::move(done));
    };
    hooks.copy = [weak](const QString& text) {
        if (!weak) {
            return;
        }
        Pasteboard& pasteboard = *Platform::services().pasteboard;
        const int before = pasteboard.changeCount();
        const int after = PasteService::shared().copyPrepared(pageClip(text), PasteFormat::plainText, pasteboard);
        weak->monitor->noteOwnWrite(before, after);
    };
    hooks.advancePasteGeneration = [] { PasteService::advancePasteGeneration(); };
    hooks.openSettings = [weak] {
        if (weak) {
            weak->showBrowserSettings();
        }
    };
    m_browserLinks = std::make_unique<BrowserLinkWindowController>(std::move(hooks));
    m_browserLinks->followLaunches(new BrowserLaunchWatcher());
    return *m_browserLinks;
}
