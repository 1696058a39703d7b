#include "UI/Guides/ShortcutHelpController.h"

#include "Platform/PlatformServices.h"
#include "Platform/RunningApplication.h"
#include "Platform/Workspace.h"
#include "UI/Windows/ModuleWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <algorithm>

ShortcutHelpController::ShortcutHelpController(Hooks hooks, QObject* parent)
    : QObject(parent), hooks(std::move(hooks)) {}

ShortcutHelpController::~ShortcutHelpController() {
    delete m_window.data();
}

void ShortcutHelpController::load() {
    m_window = loadModuleWindow(QStringLiteral("UI/Guides/ShortcutHelpWindow.qml"),
                                {{QStringLiteral("controller"), QVariant::fromValue(this)}});
    if (!m_window) {
        return;
    }
    // Above the bar, which stands above other windows and which the guide overlaps.
    m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Clicking elsewhere closes it, as a popover does, once the loss of the keyboard lasts.
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (!m_window) {
            return;
        }
        if (m_window->isActive()) {
            activeSincePresented = true;
            keyLoss.voidLoss();
        } else if (open && activeSincePresented) {
            keyLoss.lost(this, [this] {
                if (open && m_window && !m_window->isActive()) {
                    close();
                }
            });
        }
    });
}

QQuickWindow* ShortcutHelpController::window() const {
    return m_window;
}

QRect ShortcutHelpController::frame(const QRect& button, const QSize& size, const QRect& available) {
    // Right-aligned with the button, since it sits at the end of the footer.
    int x = button.x() + button.width() - size.width();
    int y = button.y() - gap - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.x() + available.width() - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.y() + available.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

void ShortcutHelpController::present(QQuickItem* anchor) {
    if (!m_window) {
        load();
    }
    if (!m_window || !anchor || !anchor->window()) {
        return;
    }
    if (hooks.setPresented) {
        hooks.setPresented(true);
    }
    open = true;
    keyLoss.voidLoss();
    activeSincePresented = false;
    barWindow = anchor->window();
    m_window->setTransientParent(barWindow);
    disconnect(barVisibility);
    // The button leaving the screen with its bar closes the guide.
    barVisibility = connect(barWindow, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            close();
        }
    });
    const QPointF topLeft = anchor->mapToGlobal(QPointF(0, 0));
    const QRect button(topLeft.toPoint(), QSize(int(anchor->width()), int(anchor->height())));
    const QScreen* screen = barWindow->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), QSize(1 << 16, 1 << 16));
    const QSize size(width, m_window->height());
    m_window->setGeometry(frame(button, size, available));
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    // Window managers may refuse a plain request from a program in the background; the one a pager
    // makes is honoured once the window is managed.
    QTimer::singleShot(60, this, [this] {
        if (open && m_window && !m_window->isActive()) {
            RunningApplication application;
            application.windowId = quint32(m_window->winId());
            Platform::services().workspace->activate(application);
        }
    });
}

void ShortcutHelpController::closeFromGuide() {
    if (barWindow && barWindow->isVisible() && hooks.focusBar) {
        hooks.focusBar();
    }
    close();
}

void ShortcutHelpController::close() {
    if (!open) {
        return;
    }
    open = false;
    keyLoss.voidLoss();
    disconnect(barVisibility);
    if (m_window) {
        m_window->hide();
    }
    if (hooks.setPresented) {
        hooks.setPresented(false);
    }
}
