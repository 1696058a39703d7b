#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// When a tooltip shows: after the pointer has rested on its view for 0.4 s without leaving. Every
// hover change restarts the wait; leaving, a tap on the view or the view going away hides it.
class QuillfenTooltipState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(int hoverRevision READ hoverRevision NOTIFY hoverRevisionChanged)
public:
    static constexpr int delayMilliseconds = 400;

    explicit QuillfenTooltipState(QObject* parent = nullptr);

    bool isHovered() const { return hovered; }
    bool isVisible() const { return visible; }
    int hoverRevision() const { return revision; }

    // Where the bubble goes, all in window coordinates: centred 34 points above the content's top
    // edge, below the content where the window has no room above, and always inside the window, so
    // that the window's edge never cuts it.
    Q_INVOKABLE static QPointF bubblePosition(const QRectF& content, const QSizeF& bubble, const QSizeF& window);

    // A report of the hover region.
    Q_INVOKABLE void hoverChanged(bool inside);
    // A tap on the view: hides the bubble; the tap still reaches the view.
    Q_INVOKABLE void tapped();
    // The view went away: not hovered, not shown.
    Q_INVOKABLE void disappeared();

Q_SIGNALS:
    void hoveredChanged();
    void visibleChanged();
    void hoverRevisionChanged();

private:
    void setHovered(bool value);
    void setVisible(bool value);

    QTimer delay;
    bool hovered = false;
    bool visible = false;
    int revision = 0;
};
