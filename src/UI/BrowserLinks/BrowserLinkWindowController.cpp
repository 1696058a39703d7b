/*
 * Places, shows and closes one small always-on-top window on behalf of a panel model, which
 * decides when. The model's windowRequested signal arrives in follow(), which either runs
 * present() or closes the window. present() builds the window on its first run, records the
 * pointer and the screen's available area, and calls place(). place() works from those two stored
 * values, so it can run a second time once the frame margins are known and still aim at the same
 * spot.
 */
#include "UI/BrowserLinks/BrowserLinkWindowController.h"

#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "UI/Theme/CopyToastPlacement.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QCursor>
#include <QQuickWindow>
#include <QScreen>

BrowserLinkWindowController::BrowserLinkWindowController(BrowserLinkPanelModel::Hooks hooks, QObject* parent)
    : QObject(parent), panel(std::move(hooks)) {
    connect(&panel, &BrowserLinkPanelModel::windowRequested, this, &BrowserLinkWindowController::follow);
}

// Defined here, where SecondaryWindowController is a complete type; the header only declares it,
// and the unique_ptr needs the full type to delete it.
BrowserLinkWindowController::~BrowserLinkWindowController() = default;

void BrowserLinkWindowController::followLaunches(BrowserLaunchWatcher* watcher) {
    // Parenting hands over ownership: the watcher is deleted together with this controller.
    watcher->setParent(this);
    connect(watcher, &BrowserLaunchWatcher::changed, &panel, &BrowserLinkPanelModel::refresh);
}

// With the pointer at (700, 400), a 1200 by 800 area at 0,0 and no frame, a 620 by 500 panel would
// start at (712, 410); the limits are 1200 - 620 = 580 and 800 - 500 = 300, so it lands at (580,
// 300).
QPoint BrowserLinkWindowController::origin(QPoint pointer, const QRect& available, QSize size, QMargins frame) {
    const QRect area = (available.isValid() ? available : QRect(0, 0, 1200, 800)).marginsRemoved(frame);
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    const int x = std::max(area.x(), std::min(right - size.width(), pointer.x() + 12));
    const int y = std::min(bottom - size.height(), std::max(area.y(), pointer.y() + 10));
    return {x, y};
}

void BrowserLinkWindowController::follow(BrowserLinkPanelModel::Window request) {
    if (request == BrowserLinkPanelModel::Window::front) {
        present();
    } else if (m_window) {
        m_window->close();
    }
}

void BrowserLinkWindowController::present() {
    if (!m_window) {
        SecondaryWindowController::Options options;
        options.source = SecondaryWindowController::moduleUrl(QStringLiteral("UI/BrowserLinks/BrowserLinksWindow.qml"));
        options.title = localized(windowTitle);
        // The QML gets a pointer to a member of this object. m_window is declared after panel, so
        // it is destroyed first.
        options.properties.insert(QStringLiteral("panel"), QVariant::fromValue(&panel));
        m_window = std::make_unique<SecondaryWindowController>(options);
        // The window manager's close button ends the showing like Esc.
        connect(m_window.get(), &SecondaryWindowController::closed, &panel, [this] {
            if (panel.isPresented() && !panel.isPasting()) {
                panel.cancel();
            }
        });
        if (QQuickWindow* window = m_window->window()) {
            window->setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
            // Sized before place() runs, because the position is computed from the window's
            // current size.
            window->resize(panelSize);
        }
    }
    QQuickWindow* window = m_window->window();
    if (!window) {
        return;
    }
    pointer = QCursor::pos();
    if (QScreen* screen = CopyToastPlacement::screenUnderPointer()) {
        window->setScreen(screen);
        area = screen->availableGeometry();
    } else {
        // An empty rectangle is not valid, so origin() falls back to its fixed 1200 by 800 area.
        area = QRect();
    }
    place();
    // The window manager's frame is known only once it has framed the window: placed again then.
    if (window->frameMargins().isNull()) {
        connect(window, &QQuickWindow::frameSwapped, this, &BrowserLinkWindowController::place,
                Qt::SingleShotConnection);
    }
    m_window->present();
    Platform::services().workspace->showOnAllDesktops(window);
}

void BrowserLinkWindowController::place() {
    QQuickWindow* window = m_window ? m_window->window() : nullptr;
    if (!window) {
        return;
    }
    const QPoint at = origin(pointer, area, window->size(), window->frameMargins());
    if (window->position() != at) {
        window->setPosition(at);
    }
}
