#pragma once

#include <QColor>
#include <QObject>

class QWindow;

// Whether a compositing manager runs. Only then do the transparent pixels of a window blend with
// what lies beneath; without one they show black, so rounded outer corners and soft shadows at a
// window's edge must not be drawn.
class Compositor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Compositor() override = default;

    virtual bool isActive() const = 0;

    // Where a window manager resizes a window that grows upwards before the program has drawn it
    // again, it shows its own frame (often black) in the rows the window gains, and the old drawing
    // moves up with the window's top edge. Keeps what `window` has drawn against its bottom edge
    // instead, and fills the rows it gains with `fill` until the program draws them.
    virtual void keepDrawingAtBottomEdge(QWindow& window, const QColor& fill) {
        Q_UNUSED(window);
        Q_UNUSED(fill);
    }

Q_SIGNALS:
    void activeChanged();
};
