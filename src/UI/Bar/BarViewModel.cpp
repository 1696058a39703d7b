/*
 * Connects the bar's QML view to the clip store, the settings and the command target. Reads go
 * straight to the shared store and settings, whose change signals are relayed so that bindings
 * read again. Actions go the other way, through send to the one registered BarCommands, with QML's
 * strings and fractional points converted first where the command takes other types. Undo is the
 * exception and calls the store directly.
 */
#include "UI/Bar/BarViewModel.h"

#include "BrowserLinks/BrowserShelfModel.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarCommands.h"
#include "UI/Toolbar/PinboardTabsModel.h"

namespace {

// Returning a reference to the pointer lets the setter and the getter share one slot for the whole
// process. The slot doesn't own the object, so whoever registers it must keep it alive or set null
// before it goes.
BarCommands*& commandsSlot() {
    static BarCommands* commands = nullptr;
    return commands;
}

} // namespace

void BarViewModel::setCommands(BarCommands* commands) {
    commandsSlot() = commands;
}

BarCommands* BarViewModel::commands() {
    return commandsSlot();
}

// Each connection joins signal to signal, so a change passes through with no slot or cached value
// between. Nothing is emitted here; the first values come from the getters. The store and settings
// are held by reference and must outlive this object.
BarViewModel::BarViewModel(QObject* parent)
    : QObject(parent), store(ClipboardStore::shared()), settings(Settings::shared()) {
    connect(&store, &ClipboardStore::sourceChanged, this, &BarViewModel::sourceChanged);
    connect(&store, &ClipboardStore::searchTextChanged, this, &BarViewModel::searchTextChanged);
    connect(&store, &ClipboardStore::hasUndoableDeletionChanged, this, &BarViewModel::hasUndoableDeletionChanged);
    connect(&store, &ClipboardStore::pinboardsChanged, this, &BarViewModel::pinboardsChanged);
    connect(&settings, &Settings::iCloudSyncChanged, this, &BarViewModel::iCloudSyncChanged);
    connect(&settings, &Settings::showBarResizeHandleChanged, this, &BarViewModel::showResizeHandleChanged);
    connect(&settings, &Settings::barHeightChanged, this, &BarViewModel::barHeightChanged);
}

bool BarViewModel::browser() const {
    // Derived from the source's kind, so sourceChanged also fires when the source changes but this
    // answer stays the same.
    return store.source().kind == BarSource::Kind::browser;
}

QString BarViewModel::searchText() const {
    return store.searchText();
}

bool BarViewModel::hasUndoableDeletion() const {
    return store.hasUndoableDeletion();
}

QStringList BarViewModel::pinboardNames() const {
    // Built afresh on each read, in the store's order; boards with equal names each keep their
    // entry.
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

BrowserShelfModel* BarViewModel::browserShelf() const {
    return &BrowserShelfModel::shared();
}

// The target is looked up at each call, so one registered after this object was made is still
// used. The command runs before send returns, which is why the callers' lambdas may capture their
// arguments by reference.
template <typename Command> void BarViewModel::send(Command&& command) {
    if (BarCommands* target = commands()) {
        command(*target);
    }
}

void BarViewModel::updateSearchText(const QString& text) {
    send([&](BarCommands& c) { c.updateSearchText(text); });
}

void BarViewModel::setSearchEditing(bool editing) {
    send([&](BarCommands& c) { c.setSearchEditing(editing); });
}

void BarViewModel::clearSearch() {
    send([](BarCommands& c) { c.clearSearch(); });
}

void BarViewModel::cancelSearchOrHide() {
    send([](BarCommands& c) { c.cancelSearchOrHide(); });
}

void BarViewModel::searchTabbed(bool backwards) {
    send([&](BarCommands& c) { c.searchTabbed(backwards); });
}

void BarViewModel::returnToClips() {
    send([](BarCommands& c) { c.returnToClips(); });
}

void BarViewModel::submitSearch() {
    // Submitting pastes the selection; the search text isn't passed along, as it has already gone
    // out through updateSearchText.
    send([](BarCommands& c) { c.pasteSelected(); });
}

void BarViewModel::undo() {
    // This works even when no command target is set.
    store.undoLastDelete();
}

void BarViewModel::toggleICloudSync() {
    send([](BarCommands& c) { c.toggleICloudSync(); });
}

void BarViewModel::presentMoreMenu(QQuickItem* anchor) {
    send([&](BarCommands& c) { c.presentMoreMenu(anchor); });
}

void BarViewModel::showSelectionMenu(QPointF globalPosition) {
    send([&](BarCommands& c) { c.showSelectionMenu(globalPosition.toPoint()); });
}

void BarViewModel::showCardMenu(const QString& clipID, QPointF globalPosition, QRectF cardArea) {
    send([&](BarCommands& c) {
        // The position is rounded to the nearest pixel, while the area grows outwards to whole
        // pixels so that it still covers the entire card. Text that is no valid UUID becomes a
        // null UUID and is sent all the same.
        c.showCardMenu(QUuid::fromString(clipID), globalPosition.toPoint(), cardArea.toAlignedRect());
    });
}

void BarViewModel::presentShortcutHelp(QQuickItem* anchor) {
    send([&](BarCommands& c) { c.presentShortcutHelp(anchor); });
}

void BarViewModel::startSelectionPasteQueue() {
    send([](BarCommands& c) { c.startSelectionPasteQueue(); });
}

void BarViewModel::askAISelection() {
    send([](BarCommands& c) { c.askAISelection(); });
}

void BarViewModel::showBrowserSettings() {
    send([](BarCommands& c) { c.showBrowserSettings(); });
}

void BarViewModel::pasteClip(const QString& clipID) {
    send([&](BarCommands& c) { c.pasteClip(QUuid::fromString(clipID)); });
}

void BarViewModel::pasteItems(const QStringList& clipIDs) {
    QList<QUuid> ids;
    for (const QString& id : clipIDs) {
        // Order, duplicates and length are kept: an unreadable id becomes a null UUID instead of
        // being dropped, and an empty list is still sent.
        ids.append(QUuid::fromString(id));
    }
    send([&](BarCommands& c) { c.pasteItems(ids); });
}

void BarViewModel::selectSource(const QString& sourceName) {
    // A name that matches no source is ignored and sends no command.
    if (const auto source = PinboardTabsModel::sourceFromName(sourceName)) {
        send([&](BarCommands& c) { c.selectSource(*source); });
    }
}

void BarViewModel::beginResize(QPointF screenPoint) {
    // The resize points stay fractional, unlike the menu positions, so the drag isn't rounded
    // before its height is worked out.
    send([&](BarCommands& c) { c.beginResize(screenPoint); });
}

void BarViewModel::updateResize(QPointF screenPoint) {
    send([&](BarCommands& c) { c.updateResize(screenPoint); });
}

void BarViewModel::endResize(QPointF screenPoint) {
    send([&](BarCommands& c) { c.endResize(screenPoint); });
}

void BarViewModel::cancelResize() {
    send([](BarCommands& c) { c.cancelResize(); });
}

void BarViewModel::adjustHeight(double step) {
    send([&](BarCommands& c) { c.adjustHeight(step); });
}

void BarViewModel::pasteBrowserPage(const QString& pageID) {
    send([&](BarCommands& c) { c.pasteBrowserPage(pageID); });
}

void BarViewModel::showBrowserPageMenu(const QString& pageID, QPointF globalPosition) {
    send([&](BarCommands& c) { c.showBrowserPageMenu(pageID, globalPosition.toPoint()); });
}

void BarViewModel::pasteSelectedBrowserPages() {
    send([](BarCommands& c) { c.pasteSelectedBrowserPages(); });
}

void BarViewModel::copySelectedBrowserPages() {
    send([](BarCommands& c) { c.copySelectedBrowserPages(); });
}
