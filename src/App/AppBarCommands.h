/*
 * Declares the adapter between the bar's command interface and the application controller. The bar
 * calls through the interface and so needs no knowledge of the controller, which does the work.
 * The adapter holds only a reference to it.
 */
#pragma once

#include "UI/Bar/BarCommands.h"

// A forward declaration is enough for the reference; only the source file needs the full type.
class AppController;

// The bar's commands carried out by the application controller.
class AppBarCommands : public BarCommands {
public:
    explicit AppBarCommands(AppController& controller) : controller(controller) {}

    void updateSearchText(const QString& text) override;
    void setSearchEditing(bool editing) override;
    void clearSearch() override;
    void cancelSearchOrHide() override;
    void searchTabbed(bool backwards) override;
    void returnToClips() override;
    void pasteSelected() override;
    void pasteClip(const QUuid& id) override;
    void pasteItems(const QList<QUuid>& ids) override;
    void selectSource(const BarSource& source) override;
    void toggleICloudSync() override;
    void presentMoreMenu(QQuickItem* anchor) override;
    void showSelectionMenu(QPoint globalPosition) override;
    void showCardMenu(const QUuid& id, QPoint globalPosition, QRect cardArea) override;
    void presentShortcutHelp(QQuickItem* anchor) override;
    void startSelectionPasteQueue() override;
    void askAISelection() override;
    void showBrowserSettings() override;
    void beginResize(QPointF screenPoint) override;
    void updateResize(QPointF screenPoint) override;
    void endResize(QPointF screenPoint) override;
    void cancelResize() override;
    void adjustHeight(double step) override;
    // Takes one page by id and ignores the selection, unlike the two selected-pages commands
    // below, which take no id and read the shelf's selection.
    void pasteBrowserPage(const QString& pageID) override;
    void showBrowserPageMenu(const QString& pageID, QPoint globalPosition) override;
    void pasteSelectedBrowserPages() override;
    void copySelectedBrowserPages() override;

private:
    // Not owned; the controller must outlive this object.
    AppController& controller;
};
