#pragma once

#include "Models/ClipItem.h"
#include "Monitor/PasteFormat.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class ClipboardStore;
class QAction;
class QMenu;

// The context menu of a clip card: every command on a clip in one place. It keeps no state: each
// opening reads the store, and commands that act on several clips compute the card's context set
// again when chosen. The commands themselves belong to the application controller. Main thread only.
class ClipCardMenu {
public:
    // Unset hooks do nothing and answer false or none.
    struct Hooks {
        std::function<bool(const QList<ClipItem>&)> canPasteItems;
        std::function<void(const QList<ClipItem>&)> pasteItems;
        std::function<void(const QList<ClipItem>&)> startPasteQueue;
        std::function<void(const ClipItem&)> askAI;
        std::function<void(const ClipItem&)> copyItem;
        std::function<void(const ClipItem&)> copyImageText;
        std::function<void(const ClipItem&)> showPreview;
        std::function<void(const ClipItem&)> restoreFileAccess;
        std::function<void(const ClipItem&, PasteFormat)> pasteItem;
        std::function<void(const ClipItem&, bool launchWritingTools)> editItem;
        // The picker stands by the card's area on the screen.
        std::function<void(const ClipItem&, const QRect& cardArea)> showSharePicker;
        std::function<void(const ClipItem&)> deleteSelection;
        // The bar's manual auto-hide suppression, on while the menu is open.
        std::function<void(bool)> setManualAutoHideSuppression;
        // Shows the menu at a global position and returns the chosen action; unset: QMenu::exec.
        std::function<QAction*(QMenu& menu, const QPoint& position)> runMenu;
        // The one-line prompt; unset: TextPrompt::run.
        std::function<std::optional<QString>(const QString& title, const QString& message, const QString& value)>
            prompt;
    };

    // The colour of a group made from the menu.
    static inline const QString newGroupColor = QStringLiteral("#5B8DEF");

    ClipCardMenu(ClipboardStore& store, Hooks hooks);

    // `cardArea`, the clicked card on the screen, anchors what the commands show; empty: unknown.
    void show(const ClipItem& clicked, const QPoint& globalPosition, const QRect& cardArea = {});

    // "Delete %d Items" with the number of clips the entry deletes (the shown, selected ones) when
    // the card is among several selected; else "Delete".
    QString deleteMenuTitle(const ClipItem& clicked) const;
    void renameItem(const ClipItem& clicked);
    void pinToNewBoard(const ClipItem& clicked);
    // A 12-pixel dot of the colour, inset by one pixel; the platform's accent for an unreadable text.
    static QIcon pinboardMenuIcon(const QString& colorHex);

private:
    std::optional<QString> prompt(const QString& title, const QString& message, const QString& value) const;

    ClipboardStore& store;
    Hooks hooks;
};
