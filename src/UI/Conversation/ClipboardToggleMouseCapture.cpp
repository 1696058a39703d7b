#include "UI/Conversation/ClipboardToggleMouseCapture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

namespace {

ClipboardToggleMouseCapture::Presence& presenceSource() {
    static ClipboardToggleMouseCapture::Presence presence;
    return presence;
}

} // namespace

ClipboardToggleMouseCapture::ClipboardToggleMouseCapture(QQuickItem* parent) : QQuickItem(parent) {
    // Clicks go to the toggle above, as if this item were not there.
    setAcceptedMouseButtons(Qt::NoButton);
    // Made inside a window already, the scene change came before this class was complete.
    if (window()) {
        startMonitoring();
    }
}

ClipboardToggleMouseCapture::~ClipboardToggleMouseCapture() {
    stopMonitoring();
}

void ClipboardToggleMouseCapture::setBarPresence(Presence presence) {
    presenceSource() = std::move(presence);
}

bool ClipboardToggleMouseCapture::barPresented() {
    const Presence& presence = presenceSource();
    return presence && presence();
}

void ClipboardToggleMouseCapture::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        stopMonitoring();
        if (value.window) {
            startMonitoring();
        }
    }
}

void ClipboardToggleMouseCapture::startMonitoring() {
    if (!monitoring && qApp) {
        qApp->installEventFilter(this);
        monitoring = true;
    }
}

void ClipboardToggleMouseCapture::stopMonitoring() {
    if (monitoring && qApp) {
        qApp->removeEventFilter(this);
    }
    monitoring = false;
}

bool ClipboardToggleMouseCapture::eventFilter(QObject* watched, QEvent* event) {
    // Each event reaches its window first and then its items; the window's copy is the one that counts.
    if (!qobject_cast<QWindow*>(watched)) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        Q_EMIT captured(QVariant());
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) {
            return false;
        }
        const bool hit = watched == window() && isVisible() && contains(mapFromScene(press->scenePosition()));
        Q_EMIT captured(hit ? QVariant(barPresented()) : QVariant());
    }
    return false;
}
