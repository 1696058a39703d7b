#include "UI/Theme/QuillfenHoverRegion.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QQuickWindow>

QuillfenHoverRegion::QuillfenHoverRegion(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Made with a parent already in a scene, the scene change happened before this class's
    // itemChange() could see it.
    if (QQuickWindow* w = window()) {
        track(w);
    }
}

QuillfenHoverRegion::~QuillfenHoverRegion() {
    stopTracking();
}

QRectF QuillfenHoverRegion::visibleRect() const {
    QRectF rect = boundingRect();
    for (const QQuickItem* ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip()) {
            rect &= mapRectFromItem(ancestor, ancestor->boundingRect());
        }
    }
    return rect;
}

void QuillfenHoverRegion::synchronizePointer() {
    QQuickWindow* w = window();
    synchronizeAt(w ? QPointF(QCursor::pos(w->screen())) : QPointF());
}

void QuillfenHoverRegion::synchronizeAt(const QPointF& globalPosition) {
    QQuickWindow* w = window();
    if (!w || !w->isVisible() || !w->isActive() || !isVisible()) {
        publish(false);
        return;
    }
    publish(visiblyContains(mapFromGlobal(globalPosition)));
}

bool QuillfenHoverRegion::visiblyContains(const QPointF& point) const {
    const QRectF visible = visibleRect();
    // Half-open, like the pointer's own hit test: the far edges belong to the neighbours.
    return visible.isValid() && point.x() >= visible.left() && point.x() < visible.right() &&
           point.y() >= visible.top() && point.y() < visible.bottom();
}

void QuillfenHoverRegion::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        stopTracking();
        if (value.window) {
            track(value.window);
        }
    } else if (change == ItemVisibleHasChanged && tracked) {
        synchronizePointer();
    }
}

void QuillfenHoverRegion::track(QQuickWindow* window) {
    tracked = window;
    window->installEventFilter(this);
    const auto sync = [this] { synchronizePointer(); };
    observers.append(connect(window, &QWindow::activeChanged, this, sync));
    observers.append(connect(window, &QWindow::visibleChanged, this, sync));
    // Scrolling and layout move the item under a resting pointer; check again on every frame.
    observers.append(connect(window, &QQuickWindow::afterAnimating, this, [this] {
        if (lastPointer) {
            synchronizeAt(*lastPointer);
        }
    }));
    synchronizePointer();
}

void QuillfenHoverRegion::stopTracking() {
    if (tracked) {
        tracked->removeEventFilter(this);
    }
    for (const auto& connection : std::as_const(observers)) {
        disconnect(connection);
    }
    observers.clear();
    tracked = nullptr;
    lastPointer.reset();
    publish(false);
}

bool QuillfenHoverRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tracked) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            // The event's own position: asking the X server for the pointer on every move costs a round trip.
            lastPointer = static_cast<QSinglePointEvent*>(event)->globalPosition();
            synchronizeAt(*lastPointer);
            break;
        case QEvent::Leave:
            lastPointer.reset();
            publish(false);
            break;
        case QEvent::MouseButtonPress:
            pressedInside = visiblyContains(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()));
            break;
        case QEvent::MouseButtonRelease:
            // Watched, never consumed: the items under the pointer get the click as usual.
            if (pressedInside && visiblyContains(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()))) {
                pressedInside = false;
                Q_EMIT tapped();
            }
            pressedInside = false;
            break;
        default:
            break;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}

void QuillfenHoverRegion::publish(bool state) {
    if (state == hovered) {
        return;
    }
    hovered = state;
    QMetaObject::invokeMethod(
        this, [this, state] { Q_EMIT hoverChanged(state); }, Qt::QueuedConnection);
}
