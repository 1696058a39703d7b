#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

// Keeps every window the program shows while the Paste Bar is up above the bar. The bar stands above
// ordinary windows, so a question, alert, file chooser or window opened over a tall bar would be
// mapped under it, unseen, with the keyboard. Every top-level window of the program, Qt Widgets
// dialogs and QML windows alike, is shown through the toolkit, and this filter sees each one: shown
// while the bar is up and belonging to no other window, it is made transient for the bar (or for the
// modal window it was asked from, which is above the bar itself) in the window manager's eyes.
// Window managers keep a transient window above its parent and give the keyboard back to the parent
// when it closes. The links are dropped when the bar hides, so those windows do not come up with
// the bar when it opens again.
//
// Only the window manager is told: a transient parent in the toolkit would make the bar count as
// active while such a window has the keyboard, and the bar hides when it loses the keyboard.
class WindowsAboveBar : public QObject {
    Q_OBJECT
public:
    // Tells the window manager that a window on the screen belongs to `parent` (null: to none).
    using Relink = std::function<void(QWindow* window, QWindow* parent)>;

    // `bar` gives the bar's window, null before there is one; the bar is up while it is visible.
    explicit WindowsAboveBar(std::function<QWindow*()> bar, Relink relink, QObject* parent = nullptr);
    ~WindowsAboveBar() override;

    // The one the program made, while it lives; null in tests that make none.
    static WindowsAboveBar* installed();

    // A window already on the screen brought to the front again while the bar is up (it was shown
    // before the bar opened, so under it) is kept above the bar too.
    void bringAbove(QWindow* window);

    // The window `window` is held above: the bar, or the modal window over the bar it was asked from;
    // null when it is not held.
    QWindow* heldUnder(QWindow* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QWindow> window;
        QPointer<QWindow> parent;
    };

    QWindow* barWhileUp() const;
    bool mayHold(QWindow* window, QWindow* bar) const;
    void hold(QWindow* window, QWindow* bar);
    void tellWhenMapped(QWindow* window);
    void drop(QWindow* window);
    void releaseAll();

    std::function<QWindow*()> bar;
    Relink relink;
    // The windows held above the bar, in the order they were shown.
    QList<Held> held;
};
