#include "UI/Windows/WindowsAboveBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

WindowsAboveBar*& current() {
    static WindowsAboveBar* value = nullptr;
    return value;
}

// Windows the window manager frames and stacks; menus and tooltips bypass it and lie above everything.
bool isManagedKind(const QWindow& window) {
    switch (window.type()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowsAboveBar::WindowsAboveBar(std::function<QWindow*()> bar, Relink relink, QObject* parent)
    : QObject(parent), bar(std::move(bar)), relink(std::move(relink)) {
    QCoreApplication::instance()->installEventFilter(this);
    current() = this;
}

WindowsAboveBar::~WindowsAboveBar() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
    if (current() == this) {
        current() = nullptr;
    }
}

WindowsAboveBar* WindowsAboveBar::installed() {
    return current();
}

QWindow* WindowsAboveBar::barWhileUp() const {
    QWindow* window = bar ? bar() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

bool WindowsAboveBar::mayHold(QWindow* window, QWindow* barWindow) const {
    // A window the program made transient for one of its own (a sheet, the shortcut guide) follows
    // that one; one that bypasses the window manager (a tray icon in a panel) is stacked by none.
    return window != barWindow && window->isTopLevel() && isManagedKind(*window) &&
           !window->flags().testFlag(Qt::BypassWindowManagerHint) && !window->transientParent();
}

bool WindowsAboveBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWindowType()) {
        return false;
    }
    auto* window = static_cast<QWindow*>(watched);
    if (bar && window == bar()) {
        if (type == QEvent::Hide) {
            releaseAll();
        }
        return false;
    }
    if (type == QEvent::Hide) {
        // Shown again, the toolkit names its own parent as it maps it, and the window is held afresh.
        drop(window);
        return false;
    }
    if (QWindow* up = barWhileUp(); up && mayHold(window, up)) {
        hold(window, up);
        // The toolkit maps it next and names its own parent, or none, as it does.
        tellWhenMapped(window);
    }
    return false;
}

void WindowsAboveBar::bringAbove(QWindow* window) {
    QWindow* up = barWhileUp();
    if (!up || !window || !window->isVisible() || !mayHold(window, up) || heldUnder(window)) {
        return;
    }
    hold(window, up);
    if (relink) {
        relink(window, heldUnder(window));
    }
}

QWindow* WindowsAboveBar::heldUnder(QWindow* window) const {
    for (const Held& entry : held) {
        if (entry.window == window) {
            return entry.parent;
        }
    }
    return nullptr;
}

void WindowsAboveBar::hold(QWindow* window, QWindow* barWindow) {
    drop(window);
    // A question asked from a modal window above the bar (the editor's "Save your edit?") stays
    // above that window, which cannot close before it; any other window could outlive it.
    QWindow* parent = barWindow;
    if (window->isModal()) {
        for (auto it = held.crbegin(); it != held.crend(); ++it) {
            if (it->window && it->window->isVisible() && it->window->isModal()) {
                parent = it->window;
                break;
            }
        }
    }
    held.append(Held{window, parent});
}

void WindowsAboveBar::tellWhenMapped(QWindow* window) {
    QTimer::singleShot(0, this, [this, target = QPointer<QWindow>(window)] {
        QWindow* parent = target ? heldUnder(target) : nullptr;
        if (parent && relink && target->isVisible() && barWhileUp()) {
            relink(target, parent);
        }
    });
}

void WindowsAboveBar::drop(QWindow* window) {
    held.removeIf([window](const Held& entry) { return !entry.window || entry.window == window; });
}

void WindowsAboveBar::releaseAll() {
    const QList<Held> windows = std::exchange(held, {});
    for (const Held& entry : windows) {
        if (entry.window && entry.window->isVisible() && relink) {
            relink(entry.window, nullptr);
        }
    }
}
