/*
 * Answers the questions the bar's key handling asks and carries out the actions it decides on.
 * Questions about focus, open menus and marked text go to the bar window controller, and are
 * answered with false or nothing while there is no bar. Browser pages are read and selected
 * through the shared shelf model. Pasting, previewing, deleting, searching and settings go to the
 * application controller or to the command objects it hands out. Nothing is cached, so an answer
 * holds only for the moment of the call.
 */
#include "App/AppBarKeyContext.h"

#include "UI/Menus/AppMenuCommands.h"

#include "App/AppController.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Monitor/PasteCommands.h"
#include "UI/Bar/BarWindowController.h"

#include <QGuiApplication>
#include <QQuickWindow>

// May be null, so the methods here test it before use. It is asked for again each time instead of
// being stored, which avoids a stale pointer when the controller's answer changes.
BarWindowController* AppBarKeyContext::bar() const {
    return controller.barController();
}

QWindow* AppBarKeyContext::barWindow() const {
    return bar() ? bar()->window() : nullptr;
}

bool AppBarKeyContext::barWindowIsKey() const {
    const QWindow* window = barWindow();
    // focusWindow() is null when no window of the application has the focus. Without the first
    // test, a missing bar would then compare equal to it and count as focused.
    return window && window == QGuiApplication::focusWindow();
}

bool AppBarKeyContext::resizeHandleOwnsKeyboard() const {
    return bar() && bar()->resizeHandleOwnsKeyboard();
}

// The bar, its filter and its toolbar focus track menus separately. This and the next two methods
// report one each, so a caller that wants to know whether any menu is open must ask all three.
bool AppBarKeyContext::isToolbarMenuTracking() const {
    return bar() && bar()->isToolbarMenuTracking();
}

bool AppBarKeyContext::isFilterMenuTracking() const {
    return bar() && bar()->filterBridge().isMenuTracking();
}

bool AppBarKeyContext::isToolbarFocusMenuTracking() const {
    return bar() && bar()->toolbarFocus().isMenuTracking();
}

bool AppBarKeyContext::filterOwnsKeyboard() const {
    return bar() && bar()->filterOwnsKeyboard();
}

bool AppBarKeyContext::searchOwnsFirstResponder() const {
    return bar() && bar()->searchOwnsFirstResponder();
}

bool AppBarKeyContext::searchHasMarkedText() const {
    return bar() && bar()->searchHasMarkedText();
}

bool AppBarKeyContext::focusSearchAtEnd() {
    // False also when there is no bar, so the caller can tell that the search field did not take
    // the focus.
    return bar() && bar()->focusSearchAtEnd();
}

std::optional<BarFocusTarget> AppBarKeyContext::toolbarTarget() const {
    // The window is passed along because the toolbar focus finds its current target relative to
    // it. No bar and no focused control both come back as an empty value.
    return bar() ? bar()->toolbarFocus().currentTarget(bar()->window()) : std::nullopt;
}

bool AppBarKeyContext::toolbarHandleKey(const BarKeyPress& key) {
    // The key is offered only when a bar exists; otherwise false tells the caller it was not
    // handled. filterHandleKey() works the same way.
    return bar() && bar()->toolbarFocus().handleKey(key, bar()->window());
}

void AppBarKeyContext::moveToolbarFocus(int step) {
    if (bar()) {
        bar()->toolbarFocus().move(step, bar()->window());
    }
}

void AppBarKeyContext::focusRecentToolbarControl() {
    if (bar()) {
        bar()->toolbarFocus().focusRecent();
    }
}

bool AppBarKeyContext::filterHandleKey(const BarKeyPress& key) {
    return bar() && bar()->filterBridge().handleKey(key, bar()->window());
}

QStringList AppBarKeyContext::browserPageIDs() const {
    QStringList ids;
    // The ids keep the order of the shelf's pages, so a position in this list is a position on the
    // shelf.
    for (const BrowserPage& page : BrowserShelfModel::shared().pages()) {
        ids.append(page.id);
    }
    return ids;
}

int AppBarKeyContext::browserSelectedCount() const {
    return BrowserShelfModel::shared().selectedCount();
}

std::optional<QString> AppBarKeyContext::browserFocusedID() const {
    return BrowserShelfModel::shared().focusedID();
}

void AppBarKeyContext::browserSelectAll() {
    BrowserShelfModel::shared().selectAll();
}

void AppBarKeyContext::browserSelect(const QString& pageID, bool extending) {
    BrowserShelfModel::shared().select(pageID, extending);
}

void AppBarKeyContext::pasteBrowserPages(const QStringList& pageIDs) {
    QList<BrowserPage> pages;
    // Walks the shelf, not the ids, so pages come out in shelf order: with A, B, C on the shelf,
    // the ids C, A give A, C. An id the shelf no longer has is dropped, and one given twice yields
    // its page once.
    for (const BrowserPage& page : BrowserShelfModel::shared().pages()) {
        if (pageIDs.contains(page.id)) {
            pages.append(page);
        }
    }
    // Called even when nothing matched, then with an empty list.
    controller.pasteBrowserPages(pages);
}

void AppBarKeyContext::browserRefresh() {
    BrowserShelfModel::shared().refresh();
}

void AppBarKeyContext::browserSelectFirst() {
    BrowserShelfModel::shared().selectFirst();
}

void AppBarKeyContext::pasteSelected() {
    controller.pasteSelected();
}

void AppBarKeyContext::pasteItem(const ClipItem& item, PasteFormat format) {
    // Takes the given item and format, whatever is selected, whereas pasteSelected() leaves the
    // choice of clips to the controller.
    controller.pasteCommands().pasteItem(item, format);
}

void AppBarKeyContext::askAISelection() {
    controller.askAISelection();
}

void AppBarKeyContext::showPreview(const ClipItem& item) {
    controller.showPreview(item);
}

bool AppBarKeyContext::isPreviewVisible() const {
    return controller.isPreviewVisible();
}

void AppBarKeyContext::closePreview() {
    controller.closePreview();
}

void AppBarKeyContext::copySelected() {
    controller.pasteCommands().copySelected();
}

void AppBarKeyContext::deleteEffectiveSelection(bool permanently) {
    controller.deleteEffectiveSelection(permanently);
}

void AppBarKeyContext::moveBarSection(int step) {
    controller.moveBarSection(step);
}

void AppBarKeyContext::focusBarFilters(bool backwards) {
    controller.focusBarFilters(backwards);
}

void AppBarKeyContext::updateBarSearchText(const QString& text) {
    controller.updateBarSearchText(text);
}

void AppBarKeyContext::clearBarSearch() {
    controller.clearBarSearch();
}

void AppBarKeyContext::hideBar() {
    controller.hideBar();
}

TimePoint AppBarKeyContext::searchClearedAt() const {
    // The time is stored in the controller, not here, so it is shared with whatever else reads it
    // there and outlasts this object.
    return controller.barSearchClearedAt();
}

void AppBarKeyContext::setSearchClearedAt(const TimePoint& time) {
    controller.setBarSearchClearedAt(time);
}

void AppBarKeyContext::setCardClickModifiers(Qt::KeyboardModifiers modifiers) {
    controller.setCardClickModifiers(modifiers);
}

void AppBarKeyContext::toggleQuillfenPause() {
    controller.menuCommands().togglePause();
}

bool AppBarKeyContext::performMenuKeyEquivalent(const QKeyEvent& event) {
    // The result says whether the menu commands took the event; false leaves the key to the
    // caller.
    return controller.menuCommands().handleKeyEquivalent(event);
}

void AppBarKeyContext::showSettings() {
    controller.showSettings();
}
