#include "UI/Bar/BarPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSurfaceFormat>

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
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        const bool blocked = event->type() == QEvent::WindowBlocked;
        if (blocked != blockedByModal) {
            blockedByModal = blocked;
            Q_EMIT blockedByModalChanged();
        }
    }
    return QQuickWindow::event(event);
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
