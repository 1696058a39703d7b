#include "App/AppController.h"

#include "BrowserLinks/BrowserShelfModel.h"
#include "Monitor/PasteQueue.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarEventMonitor.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Strip/ClipAgeClock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

bool AppController::isBarUp() const {
    return m_barController && m_barController->isUp();
}

void AppController::handleClipboardHotkey() {
    // A running "Paste in Sequence" takes the shortcut while the bar is closed.
    switch (PasteQueue::hotkeyAction(pasteQueue().session(), isBarUp())) {
    case PasteQueue::HotkeyAction::pasteNext:
        pasteQueue().pasteNextInQueue();
        return;
    case PasteQueue::HotkeyAction::endQueueThenToggleBar:
        pasteQueue().endPasteQueue();
        break;
    case PasteQueue::HotkeyAction::toggleBar:
        break;
    }
    toggleBar();
}

void AppController::toggleBar() {
    if (isBarUp()) {
        hideBar();
    } else {
        showBar();
    }
}

void AppController::hideBar() {
    BrowserShelfModel::shared().end();
    stopKeyMonitor();
    if (m_barController) {
        m_barController->hide();
    }
}

void AppController::showBar() {
    cancelBrowserLinks();
    // A check left by a guide closed during the last showing would take this one, still waiting for
    // the keyboard, for a bar the user left.
    barKeyLossAfterHelp.voidLoss();
    if (const auto front = Platform::services().workspace->frontmostApplication(); !front || isQuillfen(*front)) {
        // Opened from nothing or from this program: keep the applications used before as targets.
        browserBarTarget.reset();
    } else {
        browserBarTarget = front;
        previousApp = front;
        lastActiveApp = front;
    }
    if (m_barController) {
        m_barController->searchBridge().resign();
    }

    ClipboardStore& clips = ClipboardStore::shared();
    clips.setBarInputMode(BarInputMode::cards);
    clips.setSearchText(QString());
    clips.setSource(BarSource::history());
    clips.prepareForBarPresentation();

    if (!m_barController || !m_barController->window()) {
        QPointer<AppController> weak(this);
        BarWindowController::Hooks hooks;
        hooks.autoHideSuppressed = [weak] {
            return weak && (weak->manualAutoHideSuppression || weak->barHelpPresented);
        };
        hooks.endBrowserShelf = [] { BrowserShelfModel::shared().end(); };
        hooks.stopKeyMonitor = [weak] {
            if (weak) {
                weak->stopKeyMonitor();
            }
        };
        hooks.handleCommandShortcut = [weak](const QKeyEvent& event) {
            return weak && weak->handleBarCommandShortcut(event);
        };
        m_barController = std::make_unique<BarWindowController>(std::move(hooks));
        ClipAgeClock::shared().follow(m_barController->window());
        connect(m_barController.get(), &BarWindowController::blockedByModalChanged, this,
                &AppController::barModalChanged);
    }
    m_barController->show();
    installKeyMonitor();
}

void AppController::barModalChanged() {
    QQuickWindow* bar = m_barController->window();
    if (!bar) {
        return;
    }
    if (m_barController->blockedByModal()) {
        // Told as the modal window opens, before it takes the keyboard. A menu of the bar that asked
        // has just closed and left none of this program's windows with it.
        barKeyedWhenBlocked = bar->isActive() || !QGuiApplication::focusWindow();
        return;
    }
    // The window manager hands the keyboard to whichever window had it before, often the
    // application the bar was opened over, though the bar is still on screen.
    if (std::exchange(barKeyedWhenBlocked, false) && isBarUp()) {
        bar->requestActivate();
    }
}

void AppController::installKeyMonitor() {
    stopKeyMonitor();
    QPointer<AppController> weak(this);
    keyMonitor = std::make_unique<BarEventMonitor>([weak](QObject* watched, QEvent* event) {
        // Once the controller is gone every event passes unchanged.
        return weak && weak->handleBarEvent(watched, event);
    });
}

void AppController::stopKeyMonitor() {
    keyMonitor.reset();
}

void AppController::selectBarSource(const BarSource& source) {
    ClipboardStore& clips = ClipboardStore::shared();
    BrowserShelfModel& shelf = BrowserShelfModel::shared();
    const bool toBrowser = source.kind == BarSource::Kind::browser;
    if (clips.source().kind == BarSource::Kind::browser && !toBrowser) {
        shelf.end();
    }
    clips.setSource(source);
    if (!toBrowser) {
        clips.selectFirst();
        return;
    }
    shelf.setQuery(clips.searchText());
    if (!shelf.isOpen()) {
        shelf.refresh();
    } else {
        shelf.selectFirst();
    }
}

void AppController::moveBarSection(int step) {
    const ClipboardStore& clips = ClipboardStore::shared();
    selectBarSource(clips.source().stepped(clips.pinboards(), step));
}

void AppController::focusBarFilters(bool backwards) {
    if (m_barController && m_barController->focusFilters(backwards)) {
        ClipboardStore::shared().setBarInputMode(BarInputMode::cards);
    }
}

void AppController::setBarSearchEditing(bool editing) {
    if (m_barController) {
        m_barController->setSearchFocused(editing);
    }
    ClipboardStore::shared().setBarInputMode(editing ? BarInputMode::search : BarInputMode::cards);
}

void AppController::updateBarSearchText(const QString& text) {
    ClipboardStore& clips = ClipboardStore::shared();
    if (text == clips.searchText()) {
        return;
    }
    clips.typeSearchText(text);
    QQuickWindow* window = m_barController ? m_barController->window() : nullptr;
    // The browser section's few pages are filtered at once.
    if (!window || !window->isVisible() || clips.source().kind == BarSource::Kind::browser) {
        applyBarSearch();
        return;
    }
    // The field shows the key in the next frame and the clips follow after it, so a long search
    // never holds the echo back; keys typed meanwhile leave one search, for the text typed last.
    const quint64 generation = ++barSearchGeneration;
    const auto apply = [this, generation] {
        if (generation == barSearchGeneration) {
            applyBarSearch();
        }
    };
    connect(window, &QQuickWindow::frameSwapped, this, apply,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // No frame comes for a window that is covered or not exposed yet.
    QTimer::singleShot(100, this, apply);
    window->requestUpdate();
}

void AppController::applyBarSearch() {
    ClipboardStore& clips = ClipboardStore::shared();
    if (!clips.applyTypedSearch()) {
        return;
    }
    if (clips.source().kind != BarSource::Kind::browser) {
        clips.selectFirst();
    } else {
        BrowserShelfModel::shared().setQuery(clips.searchText());
    }
}

void AppController::clearBarSearch() {
    ClipboardStore& clips = ClipboardStore::shared();
    const bool hadText = !clips.searchText().isEmpty();
    if (m_barController) {
        m_barController->searchBridge().resign();
    }
    clips.setSearchText(QString());
    if (clips.source().kind == BarSource::Kind::browser) {
        BrowserShelfModel::shared().setQuery(QString());
    }
    clips.setBarInputMode(BarInputMode::cards);
    if (hadText) {
        clips.selectFirst();
        searchClearedAt = TimePoint::now();
    }
}

void AppController::cancelBarSearchOrHide() {
    ClipboardStore& clips = ClipboardStore::shared();
    if (!clips.searchText().isEmpty()) {
        clearBarSearch();
    } else if (clips.source().kind != BarSource::Kind::browser && clips.searchFilter() != ClipSearchFilter{}) {
        clips.setSearchFilter(ClipSearchFilter{});
    } else {
        hideBar();
    }
}

void AppController::beginBarResize(QPointF screenPoint) {
    if (m_barController) {
        m_barController->beginBarResize(screenPoint);
    }
}

void AppController::updateBarResize(QPointF screenPoint) {
    if (m_barController) {
        m_barController->updateBarResize(screenPoint);
    }
}

void AppController::endBarResize(QPointF screenPoint) {
    if (m_barController) {
        m_barController->endBarResize(screenPoint);
    }
}

void AppController::cancelBarResize() {
    if (m_barController) {
        m_barController->cancelBarResize();
    }
}

void AppController::adjustBarHeight(double step) {
    if (m_barController) {
        m_barController->adjustBarHeight(step);
    }
}
