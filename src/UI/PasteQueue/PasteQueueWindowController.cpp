#include "UI/PasteQueue/PasteQueueWindowController.h"

#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "UI/Theme/CopyToastPlacement.h"
#include "UI/Windows/ModuleWindow.h"

#include <QCursor>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

PasteQueueWindowController::PasteQueueWindowController(PasteQueueSession& queue, const Settings& settings,
                                                       PasteQueueViewModel::Hooks hooks, QObject* parent)
    : QObject(parent), model(queue, settings, std::move(hooks)) {
    m_window = loadModuleWindow(QStringLiteral("UI/PasteQueue/PasteQueueWindow.qml"),
                                {{QStringLiteral("queue"), QVariant::fromValue(&model)}});
    if (!m_window) {
        return;
    }
    // A tool window that never takes the keyboard (the input hint is cleared with it), so the
    // application receiving the pastes stays active.
    m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
}

PasteQueueWindowController::~PasteQueueWindowController() {
    delete m_window.data();
}

QQuickWindow* PasteQueueWindowController::window() const {
    return m_window;
}

QPoint PasteQueueWindowController::origin(const QRect& available, const QSize& panel) {
    return QPoint(available.x() + available.width() - panel.width() - cornerInset, available.y() + cornerInset);
}

void PasteQueueWindowController::present() {
    if (!m_window) {
        return;
    }
    // Without a screen the window shows where it stands.
    if (QScreen* screen = CopyToastPlacement::screenUnderPointer()) {
        m_window->setScreen(screen);
        m_window->setPosition(origin(screen->availableGeometry(), m_window->size()));
    }
    Platform::services().workspace->showOnAllDesktops(m_window);
    m_window->show();
    m_window->raise();
}

void PasteQueueWindowController::orderOut() {
    if (m_window) {
        m_window->hide();
    }
}
