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
// shared menu commands, popped up under the More button, returning once it has closed.
class BarToolbarMenu {
public:
    // What the menu needs of the application and the bar window. Unset hooks mean: the menu runs
    // with QMenu::exec, auto-hide is never suspended and the bar is never dismissed.
    struct Environment {
        // Without commands there is no menu.
        AppMenuCommands* commands = nullptr;
        std::function<bool()> isManualAutoHideSuppressed;
        std::function<void(bool)> setManualAutoHideSuppression;
        // The help overlay is showing (barHelpPresented).
        std::function<bool()> isHelpPresented;
        std::function<bool()> hideOnClickOutside;
        // Ends the browser strip, stops the key monitor and hides the bar, as a click outside does.
        std::function<void()> dismissBar;
        // The bar window's state once the menu has closed; unset: read from the anchor's window.
        std::function<bool()> barWindowIsKey;
        std::function<bool()> barWindowIsVisible;
        // Shows the menu at a global position; returns the chosen action.
        std::function<QAction*(QMenu& menu, const QPoint& position)> runMenu;
        // A pinboard pill's "Delete Pinboard": asks, then deletes; unset: deleted at once.
        std::function<void(const QUuid&)> deletePinboard;
    };

    // The environment present() uses; the application controller fills it once.
    static Environment& environment();

    static std::unique_ptr<QMenu> buildMenu(AppMenuCommands& commands);
    static void present(QQuickItem* anchor, BarToolbarFocus& focus);
    static void present(QQuickItem* anchor, BarToolbarFocus& focus, const Environment& environment);
};
