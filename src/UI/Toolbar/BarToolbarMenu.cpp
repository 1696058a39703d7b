/*
 * Builds the More menu from the application's shared actions and runs pop-up menus with auto-hide
 * suppressed. present() lets buildMenu() refresh the commands, marks the toolbar as tracking a
 * menu, blocks in run() until the menu closes, then restores the tracking state and puts the
 * toolbar's focus on the More target. The hooks come from one process-wide Environment unless the
 * caller passes its own, and present() does nothing until that holds commands.
 */
#include "UI/Toolbar/BarToolbarMenu.h"

#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Toolbar/BarToolbarFocus.h"
#include "Util/AutoHideSuppression.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

BarToolbarMenu::Environment& BarToolbarMenu::environment() {
    static Environment shared;
    return shared;
}

std::unique_ptr<QMenu> BarToolbarMenu::buildMenu(AppMenuCommands& commands) {
    using Command = AppMenuCommands::Command;
    // Must come before the reads below: the menu shows the shared actions themselves, so their
    // state has to be current when they are added.
    commands.update();
    const ClipboardStore& store = commands.store();
    const bool browser = store.source().kind == BarSource::Kind::browser;
    auto menu = std::make_unique<QMenu>();

    if (store.multiSelectedIDs().size() >= 2) {
        menu->addAction(commands.action(Command::askAI));
        menu->addAction(commands.action(Command::pasteSelectedText));
        menu->addAction(commands.action(Command::pasteInSequence));
        menu->addAction(commands.action(Command::clearSelection));
        menu->addSeparator();
    }
    if (!browser && store.hasUndoableDeletion()) {
        menu->addAction(commands.action(Command::undoLastDeletion));
        menu->addSeparator();
    }
    if (commands.settings().iCloudSync()) {
        menu->addAction(commands.action(Command::iCloudSync));
        menu->addSeparator();
    }
    menu->addAction(commands.action(Command::settings));
    if (!browser)
        menu->addAction(commands.action(Command::clearHistory));
    menu->addSeparator();

    QMenu* appearance = menu->addMenu(localized(QStringLiteral("Appearance")));
    for (const QuillfenAppearance each : QuillfenAppearances::allCases())
        appearance->addAction(commands.appearanceAction(each));
    menu->addSeparator();

    menu->addAction(commands.action(Command::about));
    menu->addAction(commands.action(Command::quit));
    return menu;
}

void BarToolbarMenu::present(QQuickItem* anchor, BarToolbarFocus& focus) {
    present(anchor, focus, environment());
}

void BarToolbarMenu::present(QQuickItem* anchor, BarToolbarFocus& focus, const Environment& environment) {
    if (!anchor || !anchor->window() || !environment.commands)
        return;
    // The menu runs a nested event loop in which the anchor or the toolbar can be destroyed, so
    // both are held weakly and checked again afterwards.
    const QPointer<QQuickItem> view = anchor;
    const QPointer<BarToolbarFocus> toolbar = &focus;
    const auto menu = buildMenu(*environment.commands);

    // The earlier value is put back rather than false, so a call made while tracking was already
    // on leaves it on.
    const bool wasTracking = focus.isMenuTracking();
    focus.setMenuTracking(true);
    // Opens at the anchor's left edge, 4 units under its bottom: an anchor 28 high gives the local
    // point (0, 32), mapped to global coordinates.
    run(*menu, anchor->mapToGlobal(QPointF(0, anchor->height() + 4)).toPoint(), nullptr, environment);
    if (toolbar)
        toolbar->setMenuTracking(wasTracking);
    // Given now, the focus becomes the keyboard's once the bar is active again; hiding clears it.
    if (view && view->window() && toolbar)
        toolbar->focus(BarFocusTarget::more);
}

QAction* BarToolbarMenu::run(QMenu& menu, const QPoint& position, QAction* at, const Environment& environment) {
    // A runMenu hook takes the place of QMenu::exec, which returns null when the menu is dismissed
    // without a choice.
    return AutoHideSuppression::during(
        environment.isManualAutoHideSuppressed, environment.setManualAutoHideSuppression,
        [&] { return environment.runMenu ? environment.runMenu(menu, position, at) : menu.exec(position, at); });
}
