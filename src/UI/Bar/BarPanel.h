#pragma once

#include <QQuickWindow>
#include <functional>

class QKeyEvent;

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

Q_SIGNALS:
    void blockedByModalChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool blockedByModal = false;
};
