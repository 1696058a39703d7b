#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickWindow;
class QWheelEvent;

// Turns mainly vertical wheel and trackpad motion over the clip strip into sideways scrolling.
// Placed inside the strip's Flickable (or given one), it watches its window's wheel events before
// any item sees them; it never takes pointer events itself. Horizontal motion is left to the
// Flickable.
class StripWheelSupport : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The strip's scroll view; unset: the nearest enclosing Flickable.
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
public:
    // Points per step of a line-based wheel.
    static constexpr double lineStep = 16;
    // A wheel notch in Qt's angle units.
    static constexpr double notch = 120;

    explicit StripWheelSupport(QQuickItem* parent = nullptr);
    ~StripWheelSupport() override;

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* item);
    // The given Flickable, else the nearest enclosing one.
    QQuickItem* scrollView() const;

    // The sideways distance for one wheel event: the vertical pixel delta of a precise device, or 16
    // points per notch of a wheel. Nothing when the motion is mainly horizontal (or equal), which the
    // scroll view handles itself.
    static std::optional<double> verticalDelta(QPointF pixelDelta, QPoint angleDelta);
    // The new content x after moving by delta (positive: towards the start), kept within the
    // content; nothing when the content fits its view and cannot scroll.
    static std::optional<double> scrolledX(double currentX, double delta, double minX, double maxX, double viewWidth);

    // Scrolls the strip for a wheel event at a point of the window's scene; true when the event is
    // used up (also at either end of a strip that can scroll).
    bool scrollVertically(double delta, QPointF scenePoint, const QQuickWindow* window);

Q_SIGNALS:
    void flickableChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickWindow> watchedWindow;
};
