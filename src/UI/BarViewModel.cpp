/*
 * Gives the bar's view one object to read from and to call. Reads come straight from the store and
 * the settings, whose change signals are passed on, so no copy is kept here that could go stale.
 * Actions mostly go to the shared AppController, which works on the same store and on the bar's
 * window; ids and source names arrive as strings and are converted on the way.
 */
#include "BarViewModel.h"

#include "AppController.h"
#include "AppMenuCommands.h"
#include "BarWindowController.h"
#include "BrowserShelfModel.h"
#include "ClipCommands.h"
#include "ClipboardStore.h"
#include "PinboardTabsModel.h"
#include "Settings.h"

BarViewModel::BarViewModel(QObject* parent)
    : QObject(parent), store(ClipboardStore::shared()), settings(Settings::shared()) {
    // Each change is relayed under this object's own signal. A getter added below needs such a
    // connection, or the view will keep showing the old value.
    connect(&store, &ClipboardStore::sourceChanged, this, &BarViewModel::sourceChanged);
    connect(&store, &ClipboardStore::searchTextChanged, this, &BarViewModel::searchTextChanged);
    connect(&store, &ClipboardStore::hasUndoableDeletionChanged, this, &BarViewModel::hasUndoableDeletionChanged);
    connect(&store, &ClipboardStore::pinboardsChanged, this, &BarViewModel::pinboardsChanged);
    connect(&settings, &Settings::iCloudSyncChanged, this, &BarViewModel::iCloudSyncChanged);
    connect(&settings, &Settings::showBarResizeHandleChanged, this, &BarViewModel::showResizeHandleChanged);
    connect(&settings, &Settings::barHeightChanged, this, &BarViewModel::barHeightChanged);
}

bool BarViewModel::browser() const {
    return store.source().kind == BarSource::Kind::browser;
}

QString BarViewModel::searchText() const {
    return store.searchText();
}

bool BarViewModel::hasUndoableDeletion() const {
    return store.hasUndoableDeletion();
}

// Names follow the store's order, and boards with equal names each keep their entry.
QStringList BarViewModel::pinboardNames() const {
    QStringList names;
    for (const Pinboard& board : store.pinboards()) {
        names.append(board.name);
    }
    return names;
}

bool BarViewModel::iCloudSync() const {
    return settings.iCloudSync();
}

bool BarViewModel::showResizeHandle() const {
    return settings.showBarResizeHandle();
}

double BarViewModel::barHeight() const {
    return settings.barHeight();
}

// The shared instance is lent, not handed over: the caller must not delete it.
BrowserShelfModel* BarViewModel::browserShelf() const {
    return &BrowserShelfModel::shared();
}

void BarViewModel::updateSearchText(const QString& text) {
    AppController::shared().updateBarSearchText(text);
}

void BarViewModel::setSearchEditing(bool editing) {
    AppController::shared().setBarSearchEditing(editing);
}

void BarViewModel::clearSearch() {
    AppController::shared().clearBarSearch();
}

void BarViewModel::cancelSearchOrHide() {
    AppController::shared().cancelBarSearchOrHide();
}

void BarViewModel::searchTabbed(bool backwards) {
    BarWindowController* bar = AppController::shared().barController();
    // Without a bar controller there is no focus to move.
    if (!bar) {
        return;
    }
    if (bar->searchOwnsFirstResponder()) {
        // Has to come before the move, while the field still holds the keyboard and its selection.
        bar->searchBridge().rememberSelection();
    }
    bar->toolbarFocus().move(backwards ? -1 : 1, bar->window());
}

void BarViewModel::returnToClips() {
    if (BarWindowController* bar = AppController::shared().barController()) {
        bar->returnToClips();
    }
}

// BarKeyHandler leaves keys alone while the search field has the keyboard, so pasting from there
// needs this way of its own.
void BarViewModel::submitSearch() {
    AppController::shared().pasteSelected();
}

void BarViewModel::undo() {
    // Whether anything was restored is ignored; clipKey, in contrast, lets Command-Z go on when
    // nothing was.
    store.undoLastDelete();
}

void BarViewModel::toggleICloudSync() {
    AppController::shared().menuCommands().toggleICloudSync();
}

void BarViewModel::presentMoreMenu(QQuickItem* anchor) {
    AppController::shared().presentMoreMenu(anchor);
}

void BarViewModel::showSelectionMenu(QPointF globalPosition) {
    // Rounds to whole pixels, so 10.6 becomes 11.
    AppController::shared().clipCommands().showSelectionMenu(globalPosition.toPoint());
}

void BarViewModel::startSelectionPasteQueue() {
    AppController::shared().startSelectionPasteQueue();
}

void BarViewModel::askAISelection() {
    AppController::shared().askAISelection();
}

void BarViewModel::pasteClip(const QString& clipID) {
    // Text that isn't a valid id becomes the null QUuid and is passed on as such.
    AppController::shared().pasteClip(QUuid::fromString(clipID));
}

// Order and duplicates are kept, and an unreadable id becomes a null one instead of being left
// out.
void BarViewModel::pasteItems(const QStringList& clipIDs) {
    QList<QUuid> ids;
    for (const QString& id : clipIDs) {
        ids.append(QUuid::fromString(id));
    }
    AppController::shared().pasteItems(ids);
}

void BarViewModel::selectSource(const QString& sourceName) {
    // An unknown name yields no source, and the request is dropped.
    if (const auto source = PinboardTabsModel::sourceFromName(sourceName)) {
        AppController::shared().selectBarSource(*source);
    }
}

// Opens a drag that updateResize continues and endResize or cancelResize closes. Points are
// global, because the bar changes its size under the pointer and local ones would shift with it.
void BarViewModel::beginResize(QPointF screenPoint) {
    AppController::shared().beginBarResize(screenPoint);
}

void BarViewModel::updateResize(QPointF screenPoint) {
    AppController::shared().updateBarResize(screenPoint);
}

void BarViewModel::endResize(QPointF screenPoint) {
    AppController::shared().endBarResize(screenPoint);
}

void BarViewModel::cancelResize() {
    AppController::shared().cancelBarResize();
}

void BarViewModel::adjustHeight(double step) {
    AppController::shared().adjustBarHeight(step);
}
