#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QUuid>

struct BarSource;
class QQuickItem;

// The commands the bar's views send on. The application implements them; tests record them.
class BarCommands {
public:
    virtual ~BarCommands() = default;

    virtual void updateSearchText(const QString& text) = 0;
    virtual void setSearchEditing(bool editing) = 0;
    virtual void clearSearch() = 0;
    virtual void cancelSearchOrHide() = 0;
    // Tab or Shift-Tab inside the search field walks the toolbar.
    virtual void searchTabbed(bool backwards) = 0;
    virtual void returnToClips() = 0;
    virtual void pasteSelected() = 0;
    virtual void pasteClip(const QUuid& id) = 0;
    virtual void pasteItems(const QList<QUuid>& ids) = 0;
    virtual void selectSource(const BarSource& source) = 0;
    virtual void toggleICloudSync() = 0;
    virtual void presentMoreMenu(QQuickItem* anchor) = 0;
    virtual void showSelectionMenu(QPoint globalPosition) = 0;
    // A card's context menu, at a global position; the card's area on the screen anchors what its
    // commands show (the share picker).
    virtual void showCardMenu(const QUuid& id, QPoint globalPosition, QRect cardArea) = 0;
    // The footer's shortcut guide, above its button.
    virtual void presentShortcutHelp(QQuickItem* anchor) = 0;
    virtual void startSelectionPasteQueue() = 0;
    virtual void askAISelection() = 0;
    virtual void beginResize(QPointF screenPoint) = 0;
    virtual void updateResize(QPointF screenPoint) = 0;
    virtual void endResize(QPointF screenPoint) = 0;
    virtual void cancelResize() = 0;
    virtual void adjustHeight(double step) = 0;
    // The Browser section's pages: a card's plain click, its context menu, the footer's buttons.
    virtual void pasteBrowserPage(const QString& pageID) { Q_UNUSED(pageID); }
    virtual void showBrowserPageMenu(const QString& pageID, QPoint globalPosition) {
        Q_UNUSED(pageID);
        Q_UNUSED(globalPosition);
    }
    virtual void pasteSelectedBrowserPages() {}
    virtual void copySelectedBrowserPages() {}
    // The settings of the browsers' access, from the browser section.
    virtual void showBrowserSettings() {}
};
