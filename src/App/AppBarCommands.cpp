/*
 * Carries out the bar's commands by forwarding them to the application controller, or to the menu
 * and clip commands it hands out. Tabbing out of the search field and returning to the clips go to
 * the bar window controller instead, and do nothing while there is none. Commands on browser pages
 * take the pages from the shared shelf model and give them to the controller to paste or copy. No
 * state is kept here, so resize calls pass through in the order they arrive.
 */
#include "App/AppBarCommands.h"

#include "App/AppController.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Monitor/ClipCommands.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarToolbarFocus.h"

void AppBarCommands::updateSearchText(const QString& text) {
    controller.updateBarSearchText(text);
}

void AppBarCommands::setSearchEditing(bool editing) {
    controller.setBarSearchEditing(editing);
}

void AppBarCommands::clearSearch() {
    controller.clearBarSearch();
}

void AppBarCommands::cancelSearchOrHide() {
    controller.cancelBarSearchOrHide();
}

void AppBarCommands::searchTabbed(bool backwards) {
    BarWindowController* bar = controller.barController();
    if (!bar) {
        return;
    }
    // The selection has to be recorded while the search field still has the focus; the move below
    // can take it away. When something else has the focus, there is no search selection to
    // remember.
    if (bar->searchOwnsFirstResponder()) {
        bar->searchBridge().rememberSelection();
    }
    // Backwards gives step -1, forwards +1.
    bar->toolbarFocus().move(backwards ? -1 : 1, bar->window());
}

void AppBarCommands::returnToClips() {
    // The bar controller is fetched on each call and may be null.
    if (BarWindowController* bar = controller.barController()) {
        bar->returnToClips();
    }
}

void AppBarCommands::pasteSelected() {
    controller.pasteSelected();
}

void AppBarCommands::pasteClip(const QUuid& id) {
    controller.pasteClip(id);
}

void AppBarCommands::pasteItems(const QList<QUuid>& ids) {
    controller.pasteItems(ids);
}

void AppBarCommands::selectSource(const BarSource& source) {
    controller.selectBarSource(source);
}

void AppBarCommands::toggleICloudSync() {
    // Goes through the menu's own command, so the bar and the menu share one way of switching
    // sync.
    controller.menuCommands().toggleICloudSync();
}

void AppBarCommands::presentMoreMenu(QQuickItem* anchor) {
    controller.presentMoreMenu(anchor);
}

void AppBarCommands::showSelectionMenu(QPoint globalPosition) {
    controller.clipCommands().showSelectionMenu(globalPosition);
}

void AppBarCommands::showCardMenu(const QUuid& id, QPoint globalPosition, QRect cardArea) {
    controller.showCardMenu(id, globalPosition, cardArea);
}

void AppBarCommands::presentShortcutHelp(QQuickItem* anchor) {
    controller.presentShortcutHelp(anchor);
}

void AppBarCommands::startSelectionPasteQueue() {
    controller.startSelectionPasteQueue();
}

void AppBarCommands::askAISelection() {
    controller.askAISelection();
}

void AppBarCommands::showBrowserSettings() {
    controller.showBrowserSettings();
}

void AppBarCommands::beginResize(QPointF screenPoint) {
    controller.beginBarResize(screenPoint);
}

void AppBarCommands::updateResize(QPointF screenPoint) {
    controller.updateBarResize(screenPoint);
}

void AppBarCommands::endResize(QPointF screenPoint) {
    controller.endBarResize(screenPoint);
}

void AppBarCommands::cancelResize() {
    controller.cancelBarResize();
}

void AppBarCommands::adjustHeight(double step) {
    controller.adjustBarHeight(step);
}

void AppBarCommands::pasteBrowserPage(const QString& pageID) {
    // A plain click pastes the clicked page alone, whatever else is selected.
    for (const BrowserPage& page : BrowserShelfModel::shared().pages()) {
        // The id is looked up among the pages the shelf holds now. One that is no longer there
        // matches nothing, and nothing is pasted.
        if (page.id == pageID) {
            controller.pasteBrowserPages({page});
            return;
        }
    }
}

void AppBarCommands::showBrowserPageMenu(const QString& pageID, QPoint globalPosition) {
    controller.showBrowserPageMenu(pageID, globalPosition);
}

void AppBarCommands::pasteSelectedBrowserPages() {
    // The selection is read when the command runs, not when the control was shown. An empty
    // selection is passed on as an empty list, so the controller has to cope with it.
    controller.pasteBrowserPages(BrowserShelfModel::shared().selectedPages());
}

void AppBarCommands::copySelectedBrowserPages() {
    controller.copyBrowserPages(BrowserShelfModel::shared().selectedPages());
}
