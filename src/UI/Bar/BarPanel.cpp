#include "UI/Bar/BarPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QSurfaceFormat>
#include <QThread>

#include <algorithm>
#include <cmath>

BarPanel::BarPanel(QWindow* parent) : QQuickWindow(parent) {
    // One stacking level whether or not a click outside hides the bar: X11 window managers know
    // only "above", not the finer levels between floating and modal panels.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setGeometry(0, 0, 800, 360);
    // Not shown anywhere (the panel has no frame), but names the window to the window manager and tools.
    setTitle(QStringLiteral("Quillfen Paste Bar"));
    connect(this, &QQuickWindow::beforeSynchronizing, this, &BarPanel::contentSynchronizing, Qt::DirectConnection);
    // Rendered on the interface thread (the software renderer), the frame is drawn but not yet sent
    // to the screen: the shape sent now goes with it, so the part of the window the frame fills
    // shows with that very frame. Rendered on a thread of its own, the shape follows the swap.
    connect(
        this, &QQuickWindow::afterRendering, this,
        [this] {
            if (QThread::currentThread() == thread())
                contentDrawn(syncedTop, syncedGeneration);
        },
        Qt::DirectConnection);
    connect(
        this, &QQuickWindow::frameSwapped, this,
        [this] {
            if (QThread::currentThread() == thread())
                return;
            const double top = syncedTop;
            const int generation = syncedGeneration;
            QMetaObject::invokeMethod(
                this, [this, top, generation] { contentDrawn(top, generation); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(this, &QWindow::heightChanged, this, &BarPanel::updateShape);
    connect(this, &QWindow::widthChanged, this, &BarPanel::updateShape);
}

void BarPanel::setSlidingContent(QQuickItem* item) {
    if (content) {
        disconnect(content, nullptr, this, nullptr);
    }
    content = item;
    if (content) {
        connect(content, &QQuickItem::yChanged, this, &BarPanel::updateShape);
    }
    updateShape();
}

void BarPanel::forgetDrawnContent() {
    drawnTop = std::numeric_limits<double>::infinity();
    ++drawnGeneration;
    edgeRowShown = true;
    updateShape();
}

void BarPanel::contentSynchronizing() {
    // The interface thread waits meanwhile: the item may be read.
    syncedTop = content ? content->y() : 0;
    syncedGeneration = drawnGeneration;
}

void BarPanel::contentDrawn(double top, int generation) {
    if (generation != drawnGeneration) {
        return;
    }
    drawnTop = top;
    if (std::ceil(top) < height())
        edgeRowShown = false;
    updateShape();
}

void BarPanel::updateShape() {
    if (!content) {
        return;
    }
    // Sliding in, the window grows with the frame that draws the content there (after it, when the
    // frame is drawn on a thread of its own); sliding out, it shrinks before the next frame is drawn.
    const double top = std::max(drawnTop, content->y());
    QRegion wanted;
    if (std::ceil(top) >= height() && edgeRowShown) {
        // The server fills the row with the bar's colour as the window maps, without waiting for the
        // first frame (the bar's first frame after it starts takes tens of milliseconds).
        wanted = QRegion(0, height() - 1, width(), 1);
    } else if (std::ceil(top) >= height()) {
        // An empty region would mean no shape at all: one outside the window leaves none of it.
        wanted = QRegion(-1, -1, 1, 1);
    } else if (top > 0) {
        const int from = int(std::ceil(top));
        wanted = QRegion(0, from, width(), height() - from);
    }
    if (shape == wanted) {
        return;
    }
    shape = wanted;
    setMask(wanted);
}

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

bool BarPanel::event(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::MouseButtonRelease) {
        pointer = static_cast<QMouseEvent*>(event)->globalPosition();
    }
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        const bool blocked = event->type() == QEvent::WindowBlocked;
        if (blocked != blockedByModal) {
            blockedByModal = blocked;
            Q_EMIT blockedByModalChanged();
        }
    }
    return QQuickWindow::event(event);
}

void BarPanel::resizeEvent(QResizeEvent* event) {
    QQuickWindow::resizeEvent(event);
    reportGeometry();
}

void BarPanel::moveEvent(QMoveEvent* event) {
    QQuickWindow::moveEvent(event);
    reportGeometry();
}

void BarPanel::reportGeometry() {
    // A move and a resize reported together make one report.
    if (geometryReportQueued)
        return;
    geometryReportQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            geometryReportQueued = false;
            Q_EMIT geometryReported();
        },
        Qt::QueuedConnection);
}

void BarPanel::keyPressEvent(QKeyEvent* event) {
    // Pressing Ctrl itself arrives with Ctrl held; only a key pressed with it makes a chord.
    const bool chord = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !isModifierKey(event->key());
    if (chord && commandShortcut && commandShortcut(*event)) {
        event->accept();
        return;
    }
    QQuickWindow::keyPressEvent(event);
    if (event->isAccepted()) {
        // The platform holds an asked-for frame a few milliseconds to gather changes; what a key
        // changed (a typed character) is drawn now instead. The held request then finds nothing new
        // to show.
        QEvent draw(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &draw);
    }
}
