#include "UI/PasteQueue/PasteQueueWindowController.h"

#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "UI/Theme/CopyToastPlacement.h"
#include "UI/Windows/ModuleWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

namespace {

// Menus and tooltips come and go over anything; the panel neither avoids nor moves them.
bool isLasting(const QWindow* window) {
    const Qt::WindowType type = window->type();
    return type != Qt::Popup && type != Qt::ToolTip;
}

} // namespace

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
    // A window the program opens while the queue runs (Settings, say) takes the keyboard: the
    // panel, which stays above it, moves to a corner clear of it, or else the window moves clear
    // of the panel.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (!focused || focused == m_window || !isLasting(focused) || !m_window || !m_window->isVisible()) {
            return;
        }
        place();
        const QRect frame = focused->frameGeometry();
        const QRect panel = m_window->geometry();
        if (QScreen* screen = m_window->screen(); screen && frame.intersects(panel)) {
            focused->setFramePosition(clearOf(screen->availableGeometry(), panel, frame));
        }
    });
}

PasteQueueWindowController::~PasteQueueWindowController() {
    delete m_window.data();
}

QQuickWindow* PasteQueueWindowController::window() const {
    return m_window;
}

QPoint PasteQueueWindowController::origin(const QRect& available, const QSize& panel, const QList<QRect>& occupied) {
    const int left = available.x() + cornerInset;
    const int right = available.x() + available.width() - panel.width() - cornerInset;
    const int top = available.y() + cornerInset;
    const int bottom = available.y() + available.height() - panel.height() - cornerInset;
    const auto covered = [&](const QPoint& corner) {
        qint64 area = 0;
        for (const QRect& window : occupied) {
            const QRect overlap = QRect(corner, panel).intersected(window);
            area += qint64(overlap.width()) * overlap.height();
        }
        return area;
    };
    // Top right first; the first corner that covers least wins.
    QPoint best(right, top);
    qint64 least = covered(best);
    for (const QPoint& corner : {QPoint(left, top), QPoint(right, bottom), QPoint(left, bottom)}) {
        if (least == 0) {
            break;
        }
        if (const qint64 area = covered(corner); area < least) {
            best = corner;
            least = area;
        }
    }
    return best;
}

QPoint PasteQueueWindowController::clearOf(const QRect& available, const QRect& panel, const QRect& frame) {
    const QSize size = frame.size();
    const QPoint candidates[] = {
        {panel.left() - cornerInset - size.width(), frame.y()},
        {panel.right() + 1 + cornerInset, frame.y()},
        {frame.x(), panel.bottom() + 1 + cornerInset},
        {frame.x(), panel.top() - cornerInset - size.height()},
    };
    QPoint best = frame.topLeft();
    int shortest = -1;
    for (const QPoint& candidate : candidates) {
        const int distance = (candidate - frame.topLeft()).manhattanLength();
        if (available.contains(QRect(candidate, size)) && (shortest < 0 || distance < shortest)) {
            best = candidate;
            shortest = distance;
        }
    }
    return best;
}

void PasteQueueWindowController::place() {
    QScreen* screen = m_window->screen();
    if (!screen) {
        return;
    }
    QList<QRect> occupied;
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other != m_window && other->isVisible() && isLasting(other)) {
            occupied.append(other->frameGeometry());
        }
    }
    m_window->setPosition(origin(screen->availableGeometry(), m_window->size(), occupied));
}

void PasteQueueWindowController::present() {
    if (!m_window) {
        return;
    }
    // Without a screen the window shows where it stands.
    if (QScreen* screen = CopyToastPlacement::screenUnderPointer()) {
        m_window->setScreen(screen);
        place();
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
