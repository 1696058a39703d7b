#pragma once

#include <QPoint>
#include <QUuid>
#include <functional>
#include <memory>

class AppMenuCommands;
class BarToolbarFocus;
class QAction;
class QMenu;
class QQuickItem;

// The More menu of the bar's toolbar: built anew for the current state on every press from the
// shared menu commands, popped up under the More button, returning once it has closed. Every pop-up
// menu of the bar runs through run(), so all of them treat the bar's keyboard the same way.
class BarToolbarMenu {
public:
    using Runner = std::function<QAction*(QMenu& menu, const QPoint& position, QAction* at)>;

    // What the bar's menus need of the application. Unset hooks mean: the menu runs with
    // QMenu::exec and auto-hide is never suspended.
    struct Environment {
        // Without commands there is no More menu.
        AppMenuCommands* commands = nullptr;
        std::function<bool()> isManualAutoHideSuppressed;
        std::function<void(bool)> setManualAutoHideSuppression;
        // Shows the menu at a global position with `at` placed there; returns the chosen action.
        Runner runMenu;
        // A pinboard pill's "Delete Pinboard": asks, then deletes; unset: deleted at once.
        std::function<void(const QUuid&)> deletePinboard;
    };

    // The environment the bar's menus use; the application controller fills it once.
    static Environment& environment();

    // Runs a menu of the bar. The menu takes the keyboard from the bar, which must not hide itself
    // (and the menu with it) meanwhile; the manual auto-hide flag goes back to its own value.
    // Whether the bar still has the keyboard is not decided here: on X11 the window is not active
    // again until the window system has handed the keyboard back, after the menu has returned,
    // and the bar's own click-outside rule hides it if the keyboard went elsewhere.
    static QAction* run(QMenu& menu, const QPoint& position, QAction* at, const Environment& environment);

    static std::unique_ptr<QMenu> buildMenu(AppMenuCommands& commands);
    static void present(QQuickItem* anchor, BarToolbarFocus& focus);
    static void present(QQuickItem* anchor, BarToolbarFocus& focus, const Environment& environment);
};
