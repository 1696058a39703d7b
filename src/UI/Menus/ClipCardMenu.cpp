/*
 * Builds a clip card's context menu from the store's state at that moment, runs it modally and
 * then carries out the chosen entry. Entries connect no signals: each command puts a closure into
 * a map keyed by its action, and show() looks up the returned action after the menu has closed.
 * Pinning, renaming and new groups change the store here, while pasting, copying, editing and
 * deleting go out through hooks. Many closures refer to locals of show(), so they must run before
 * it returns.
 */
#include "UI/Menus/ClipCardMenu.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Store/ClipboardStore.h"
#include "UI/Theme/SymbolIcons.h"
#include "UI/Windows/PinboardTextPrompt.h"
#include "Util/FormatConverter.h"

#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

const QColor destructiveRed(0xE5, 0x48, 0x4D);

// The chosen entry's action, looked up once the menu has closed.
using Actions = QHash<QAction*, std::function<void()>>;

// Adds one entry and files its closure under the new action. The key is looked up in the interface
// language, and an empty symbol leaves the entry without an icon. The action is returned so that
// the caller can replace a text that depends on a count.
QAction* addEntry(QMenu& menu, Actions& actions, const QString& key, const QString& symbol,
                  std::function<void()> action, bool enabled = true) {
    QAction* entry = menu.addAction(localized(key));
    if (!symbol.isEmpty()) {
        entry->setIcon(SymbolIcons::menuIcon(symbol));
    }
    entry->setEnabled(enabled);
    actions.insert(entry, std::move(action));
    return entry;
}

// Calls a hook if one is set; calling an empty std::function would throw. The result is dropped,
// so a hook whose answer matters, such as canPasteItems, is tested where it is used.
template <typename F, typename... Args> void call(const F& hook, Args&&... args) {
    if (hook) {
        hook(std::forward<Args>(args)...);
    }
}

// One format is enough: a clip whose HTML is over the limit but whose RTF is within it still
// offers clean formatting and Markdown.
bool convertible(const ClipItem& item) {
    return FormatConverter::withinLimit(item.htmlData) || FormatConverter::withinLimit(item.rtfData);
}

// Decides whether the Edit entry is enabled; an image or a file still shows it, greyed out.
bool editable(ClipType type) {
    return type == ClipType::text || type == ClipType::richText || type == ClipType::link || type == ClipType::color;
}

} // namespace

// The store is kept by reference and must outlive this object.
ClipCardMenu::ClipCardMenu(ClipboardStore& store, Hooks hooks) : store(store), hooks(std::move(hooks)) {}

void ClipCardMenu::show(const ClipItem& clicked, const QPoint& globalPosition, const QRect& cardArea) {
    // From two clips on the wording changes: with three in the context set the entries read "Paste
    // Selected Text" and "Ask AI (3 Items)", with one "Paste" and "Ask AI".
    const QList<ClipItem> context = store.contextItems(clicked);
    const bool several = context.size() >= 2;
    // Commands on the context set take it again when chosen: the store may have moved meanwhile.
    const auto contextNow = [this, clicked] { return store.contextItems(clicked); };
    Actions actions;
    QMenu menu;
    menu.setToolTipsVisible(true);

    // Enabling is judged on the set read at opening, whereas the paste itself takes a fresh one.
    // Without canPasteItems the entry stays disabled.
    addEntry(
        menu, actions, several ? LOCALIZABLE("Paste Selected Text") : LOCALIZABLE("Paste"),
        QStringLiteral("doc.on.clipboard"), [&] { call(hooks.pasteItems, contextNow()); },
        hooks.canPasteItems && hooks.canPasteItems(context));
    addEntry(menu, actions, LOCALIZABLE("Paste in Sequence"),
             QStringLiteral("text.line.first.and.arrowtriangle.forward"), [&] {
                 // The clips may have gone while the menu was open; an empty set starts no queue.
                 if (const QList<ClipItem> items = contextNow(); !items.isEmpty()) {
                     call(hooks.startPasteQueue, items);
                 }
             });
    menu.addSeparator();
    QAction* askAI =
        addEntry(menu, actions, LOCALIZABLE("Ask AI"), QStringLiteral("sparkles"), [&] { call(hooks.askAI, clicked); });
    if (several) {
        askAI->setText(localizedWithCount(QStringLiteral("Ask AI (%d Items)"), context.size()));
    }

    QMenu* pins = menu.addMenu(SymbolIcons::menuIcon(QStringLiteral("pin")), localized(QStringLiteral("Pin to Group")));
    if (store.pinboards().isEmpty()) {
        // Not filed in the map, as a disabled entry cannot be chosen.
        pins->addAction(localized(QStringLiteral("No Groups")))->setEnabled(false);
    }
    for (const Pinboard& board : store.pinboards()) {
        // Membership goes by sameContent(), not by identifier.
        const bool pinned = std::any_of(board.items.cbegin(), board.items.cend(),
                                        [&](const ClipItem& item) { return item.sameContent(clicked); });
        QAction* toggle = pins->addAction(pinboardMenuIcon(board.colorHex), board.name);
        toggle->setCheckable(true);
        toggle->setChecked(pinned);
        toggle->setToolTip(
            localized(pinned ? QStringLiteral("Unpin from This Group") : QStringLiteral("Pin to Group")));
        // The closure outlives the loop variable, so it takes the identifier by value.
        const QUuid boardID = board.id;
        // The state the menu was built with decides, as the user saw it.
        actions.insert(toggle, [this, clicked, boardID, pinned] {
            if (pinned) {
                store.removeFromPinboard(clicked, boardID);
            } else {
                store.saveToPinboard(clicked, boardID);
            }
        });
    }
    if (!store.pinboards().isEmpty()) {
        pins->addSeparator();
    }
    addEntry(*pins, actions, LOCALIZABLE("New Group…"), QStringLiteral("plus"), [&] { pinToNewBoard(clicked); });
    menu.addSeparator();

    addEntry(menu, actions, LOCALIZABLE("Copy"), QStringLiteral("doc.on.doc"), [&] { call(hooks.copyItem, clicked); });
    if (clicked.type == ClipType::image) {
        // One hook serves both wordings. After a failed recognition the entry offers a retry, and
        // while recognition is still processing it is shown disabled.
        const ClipOCRStatus status = store.ocrStatus(clicked);
        addEntry(
            menu, actions,
            status == ClipOCRStatus::failed ? LOCALIZABLE("Retry Text Recognition")
                                            : LOCALIZABLE("Copy Text from Image"),
            QStringLiteral("text.viewfinder"), [&] { call(hooks.copyImageText, clicked); },
            status != ClipOCRStatus::processing);
    }
    addEntry(menu, actions, LOCALIZABLE("Preview"), QStringLiteral("eye"), [&] { call(hooks.showPreview, clicked); });
    if (clicked.type == ClipType::file) {
        addEntry(menu, actions, LOCALIZABLE("Select File Again"), QString(),
                 [&] { call(hooks.restoreFileAccess, clicked); });
    }

    QMenu* more = menu.addMenu(localized(QStringLiteral("More")));
    // Makes the closure for one format. The format is copied because the parameter ends with this
    // call; what is captured by reference lives until show() returns.
    const auto paste = [&](PasteFormat format) { return [&, format] { call(hooks.pasteItem, clicked, format); }; };
    addEntry(*more, actions, LOCALIZABLE("Paste as Plain Text"), QStringLiteral("text.alignleft"),
             paste(PasteFormat::plainText), clicked.plainText().has_value());
    addEntry(*more, actions, LOCALIZABLE("Paste with Clean Formatting"), QStringLiteral("paintbrush"),
             paste(PasteFormat::cleanFormatting), convertible(clicked));
    addEntry(*more, actions, LOCALIZABLE("Paste as Markdown"), QStringLiteral("number"), paste(PasteFormat::markdown),
             convertible(clicked));
    addEntry(
        *more, actions, LOCALIZABLE("Edit"), QStringLiteral("pencil"), [&] { call(hooks.editItem, clicked, false); },
        editable(clicked.type));
    // No writing assistant of the desktop to hand the text to: its entry is never shown.
    addEntry(*more, actions, LOCALIZABLE("Rename…"), QStringLiteral("pencil.line"), [&] { renameItem(clicked); });
    more->addSeparator();
    addEntry(*more, actions, LOCALIZABLE("Share"), QStringLiteral("square.and.arrow.up"),
             [&] { call(hooks.showSharePicker, clicked, cardArea); });
    menu.addSeparator();

    // Added with an empty key because the title depends on the selection and is set right after.
    QAction* remove =
        addEntry(menu, actions, QString(), QStringLiteral("trash"), [&] { call(hooks.deleteSelection, clicked); });
    remove->setText(deleteMenuTitle(clicked));
    // Widgets menus have no destructive role; the symbol in red marks it.
    remove->setIcon(SymbolIcons::icon(QStringLiteral("trash"), destructiveRed));

    // Suppression has to be on before the menu opens and off once it closes; a return between the
    // two calls would leave it on. It is already off when the chosen command runs.
    call(hooks.setManualAutoHideSuppression, true);
    // exec() runs a nested event loop, so the store can change before it returns.
    QAction* chosen = hooks.runMenu ? hooks.runMenu(menu, globalPosition) : menu.exec(globalPosition);
    call(hooks.setManualAutoHideSuppression, false);
    // A dismissed menu gives null and runs nothing. The menu and the locals still exist here,
    // which the closures' references rely on.
    if (const auto found = actions.constFind(chosen); chosen && found != actions.cend()) {
        (*found)();
    }
}

// With three clips selected and two of them shown, a click on a selected card gives "Delete 2
// Items". With one shown, or on a card outside the selection, it is plain "Delete".
QString ClipCardMenu::deleteMenuTitle(const ClipItem& clicked) const {
    if (store.multiSelectedIDs().contains(clicked.id)) {
        // What the entry deletes: the selected clips the bar shows, not identifiers it no longer shows.
        if (const qsizetype count = store.selectedVisibleItems().size(); count >= 2) {
            return localizedWithCount(QStringLiteral("Delete %d Items"), count);
        }
    }
    return localized(QStringLiteral("Delete"));
}

// The prompt starts with the present custom title, or empty without one. No answer leaves the
// title alone; a returned text, even an empty one, goes to the store as it is.
void ClipCardMenu::renameItem(const ClipItem& clicked) {
    if (const auto title = prompt(localized(QStringLiteral("Rename")), localized(QStringLiteral("Card title")),
                                  clicked.customTitle.value_or(QString()))) {
        store.setTitle(*title, clicked);
    }
}

void ClipCardMenu::pinToNewBoard(const ClipItem& clicked) {
    // The group is made after the prompt is answered, so cancelling leaves no empty group behind.
    // It has to exist before the clip is saved, as its identifier comes from the store.
    if (const auto name =
            prompt(localized(QStringLiteral("Create Group")), localized(QStringLiteral("Name")), QString())) {
        const Pinboard board = store.addPinboard(*name, newGroupColor);
        store.saveToPinboard(clicked, board.id);
    }
}

// A set hook replaces the dialog entirely, and its answer, including an empty optional, is passed
// on unchanged.
std::optional<QString> ClipCardMenu::prompt(const QString& title, const QString& message, const QString& value) const {
    if (hooks.prompt) {
        return hooks.prompt(title, message, value);
    }
    return TextPrompt::run(title, message, value);
}

// Draws the dot once for normal and once for double-density screens, as 12 and 24 pixel squares,
// so that it stays sharp on both.
QIcon ClipCardMenu::pinboardMenuIcon(const QString& colorHex) {
    const QColor color = colorFromHex(colorHex).value_or(QApplication::palette().color(QPalette::Highlight));
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(12 * scale, 12 * scale);
        // With the ratio set, the painter works in logical units: at scale 2 the same circle, 10
        // units wide at offset 1, covers pixels 2 to 22 of 24.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(1, 1, 10, 10));
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
