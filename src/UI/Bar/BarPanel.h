#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QRegion>
#include <functional>
#include <limits>
#include <optional>

class QKeyEvent;
class QQuickItem;

// The Paste Bar's window: a frameless tool window above every ordinary window, kept off the
// taskbar, with a transparent background, that takes the keyboard when shown. Key chords
// (Ctrl or Super held) go to `commandShortcut` before any item of the bar sees them.
class BarPanel : public QQuickWindow {
    Q_OBJECT
public:
    explicit BarPanel(QWindow* parent = nullptr);

    // True when the chord was handled; the item with the keyboard then never receives it.
    std::function<bool(const QKeyEvent&)> commandShortcut;

    // A modal window of the program (the clip editor, an alert) takes all input meanwhile.
    bool isBlockedByModal() const { return blockedByModal; }

    // The item that slides in and out of the window. Only the part of the window that a frame on the
    // screen shows it in is part of the window: without a compositing manager the transparent rest
    // would show black, and the window's pixels there are those of an older frame until the next one
    // is drawn.
    void setSlidingContent(QQuickItem* item);
    // Nothing of the content is on the screen (it was moved out of view while hidden, or jumps back
    // below the edge): the window shows only its bottom row, in the colour the window system fills
    // it with, until a frame has drawn the content.
    void forgetDrawnContent();

    // Where the last mouse event over the window put the pointer on the screen, as the window system
    // reported it: mapping an item's point to the screen reads the window's position, which a resize
    // drag keeps changing before the window system has moved the window.
    Q_INVOKABLE QPointF pointerPosition() const { return pointer; }

Q_SIGNALS:
    void blockedByModalChanged();
    // The window system has moved or resized the window (once per change it reports).
    void geometryReported();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void contentSynchronizing();
    void contentDrawn(double top, int generation);
    void updateShape();

    void reportGeometry();

    bool blockedByModal = false;
    bool geometryReportQueued = false;
    QPointF pointer;
    QPointer<QQuickItem> content;
    // The top of the content in the frame on the screen; infinity: none drawn since it was forgotten.
    double drawnTop = std::numeric_limits<double>::infinity();
    // Counts the forgetting, so a frame synchronised before it cannot count as drawn after it.
    int drawnGeneration = 0;
    // The bottom row stays in the shape from the forgetting until a frame draws the content.
    bool edgeRowShown = false;
    // Written while the frame is synchronised and read when it has been swapped: both on the render
    // thread (the interface thread with the software renderer).
    double syncedTop = 0;
    int syncedGeneration = 0;
    std::optional<QRegion> shape;
};
