/*
 * Filters the wheel events of the window the item is in and moves the scroll view by writing its
 * contentX. itemChange moves the filter along when the item changes windows. eventFilter reduces a
 * wheel event to one signed distance, and scrollVertically applies it if the pointer is over the
 * visible view. A true result ends the event there; with false it goes on to its usual receivers.
 */
#include "UI/Strip/StripWheelSupport.h"

#include <QQuickWindow>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

StripWheelSupport::StripWheelSupport(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

StripWheelSupport::~StripWheelSupport() {
    watch(nullptr);
}

void StripWheelSupport::setFlickable(QQuickItem* item) {
    if (m_flickable == item)
        return;
    m_flickable = item;
    Q_EMIT flickableChanged();
}

QQuickItem* StripWheelSupport::scrollView() const {
    if (m_flickable)
        return m_flickable;
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        // Matched by class name because QQuickFlickable is declared in Qt's private headers;
        // inherits also accepts subclasses such as ListView.
        if (item->inherits("QQuickFlickable"))
            return item;
    }
    return nullptr;
}

std::optional<double> StripWheelSupport::verticalDelta(QPointF pixelDelta, QPoint angleDelta) {
    const bool precise = !pixelDelta.isNull();
    const double dx = precise ? pixelDelta.x() : angleDelta.x() / notch;
    const double dy = precise ? pixelDelta.y() : angleDelta.y() / notch;
    // Equal distances, such as 3 and -3, and NaN fail the comparison too and are left to the view.
    if (!std::isfinite(dy) || !(std::abs(dx) < std::abs(dy)))
        return std::nullopt;
    // An angle of 120 is one notch and gives 16 points; a finer wheel reporting 30 gives 4.
    return precise ? dy : dy * lineStep;
}

std::optional<double> StripWheelSupport::scrolledX(double currentX, double delta, double minX, double maxX,
                                                   double viewWidth) {
    // The furthest x that still fills the view: content 0..1000 in a view 400 wide scrolls over
    // 0..600, and a delta of 16 at x 100 leads to 84.
    const double largest = std::max(minX, maxX - viewWidth);
    if (!(minX < largest))
        return std::nullopt;
    return std::clamp(currentX - delta, minX, largest);
}

bool StripWheelSupport::scrollVertically(double delta, QPointF scenePoint, const QQuickWindow* window) {
    if (!this->window() || window != this->window() || !isVisible())
        return false;
    QQuickItem* view = scrollView();
    if (!view || !view->isVisible())
        return false;
    if (!view->boundingRect().contains(view->mapFromScene(scenePoint)))
        return false;
    const QVariant contentX = view->property("contentX");
    const QVariant contentWidth = view->property("contentWidth");
    if (!contentX.isValid() || !contentWidth.isValid())
        return false;
    // Views such as ListView can have an origin other than 0, so the range starts there.
    const double minX = view->property("originX").toDouble();
    const auto x = scrolledX(contentX.toDouble(), delta, minX, minX + contentWidth.toDouble(), view->width());
    if (!x)
        return false;
    view->setProperty("contentX", *x);
    return true;
}

void StripWheelSupport::watch(QQuickWindow* window) {
    // Installing a filter again on the same window would only reorder it, so an unchanged window
    // is left alone.
    if (watchedWindow == window)
        return;
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

void StripWheelSupport::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

bool StripWheelSupport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || watched != watchedWindow)
        return QQuickItem::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const auto delta = verticalDelta(wheel->pixelDelta(), wheel->angleDelta());
    if (!delta)
        return false;
    return scrollVertically(*delta, wheel->position(), watchedWindow);
}
