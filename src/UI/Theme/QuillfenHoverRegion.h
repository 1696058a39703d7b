#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickWindow;

// Tells whether the pointer is over the item's visible part while its window is shown and active.
// It watches every pointer movement of its window (so items in front of it do not hide the
// pointer from it), takes no clicks, and re-checks when the window gains or loses activation.
// Each frame re-checks the last pointer position, so scrolling under a resting pointer counts too.
// Each change is reported once, on the next turn of the event loop. It also tells of clicks
// released over it, without taking them from the items in front.
class QuillfenHoverRegion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit QuillfenHoverRegion(QQuickItem* parent = nullptr);
    ~QuillfenHoverRegion() override;

    // The last state reported (or about to be).
    bool isHovered() const { return hovered; }

    // The part of the item not cut away by clipping ancestors, in item coordinates.
    QRectF visibleRect() const;
    // Whether a point (item coordinates) lies in the visible part.
    bool visiblyContains(const QPointF& point) const;

    // Checks the pointer now: inside the visible part of a visible, active window's item.
    Q_INVOKABLE void synchronizePointer();

Q_SIGNALS:
    void hoverChanged(bool inside);
    // A press and its release, both over the visible part.
    void tapped();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void synchronizeAt(const QPointF& globalPosition);
    void track(QQuickWindow* window);
    void stopTracking();
    void publish(bool state);

    QPointer<QQuickWindow> tracked;
    QList<QMetaObject::Connection> observers;
    bool hovered = false;
    bool pressedInside = false;
    std::optional<QPointF> lastPointer;
};
