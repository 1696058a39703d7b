/*
 * Declares the adapter through which the bar's key handling sees the application. The handler asks
 * about focus and open menus, then acts through the same interface, so it depends on neither
 * controller directly. State lives in the objects behind it; this class holds just a reference.
 */
#pragma once

#include "UI/Bar/BarKeyContext.h"

class AppController;
class BarWindowController;

// The bar's key handling over the application controller and its bar window controller.
class AppBarKeyContext : public BarKeyContext {
public:
    // The controller is stored by reference and not owned, so it must outlive this object.
    explicit AppBarKeyContext(AppController& controller) : controller(controller) {}

    QWindow* barWindow() const override;
    bool barWindowIsKey() const override;
    bool resizeHandleOwnsKeyboard() const override;
    bool isToolbarMenuTracking() const override;
    bool isFilterMenuTracking() const override;
    bool isToolbarFocusMenuTracking() const override;
    bool filterOwnsKeyboard() const override;
    bool searchOwnsFirstResponder() const override;
    bool searchHasMarkedText() const override;
    bool focusSearchAtEnd() override;

    std::optional<BarFocusTarget> toolbarTarget() const override;
    // The methods that handle a key return whether it was used; a caller must not treat the key as
    // consumed on false.
    bool toolbarHandleKey(const BarKeyPress& key) override;
    void moveToolbarFocus(int step) override;
    void focusRecentToolbarControl() override;
    bool filterHandleKey(const BarKeyPress& key) override;

    QStringList browserPageIDs() const override;
    int browserSelectedCount() const override;
    // Empty when no page has the shelf's focus, which is distinct from the selection counted
    // above.
    std::optional<QString> browserFocusedID() const override;
    void browserSelectAll() override;
    void browserRefresh() override;
    void browserSelectFirst() override;
    void browserSelect(const QString& pageID, bool extending) override;
    // The order of the ids does not matter: pages are pasted in shelf order.
    void pasteBrowserPages(const QStringList& pageIDs) override;

    void pasteSelected() override;
    void pasteItem(const ClipItem& item, PasteFormat format) override;
    void copySelected() override;
    void askAISelection() override;
    void showPreview(const ClipItem& item) override;
    bool isPreviewVisible() const override;
    void closePreview() override;
    void deleteEffectiveSelection(bool permanently) override;
    void moveBarSection(int step) override;
    void focusBarFilters(bool backwards) override;
    void updateBarSearchText(const QString& text) override;
    void clearBarSearch() override;
    void hideBar() override;
    void showSettings() override;
    void toggleQuillfenPause() override;
    bool performMenuKeyEquivalent(const QKeyEvent& event) override;

    // Reads back the time set through the setter below; both go to the controller.
    TimePoint searchClearedAt() const override;
    void setSearchClearedAt(const TimePoint& time) override;
    void setCardClickModifiers(Qt::KeyboardModifiers modifiers) override;

private:
    // Null while the controller has no bar window controller; test the result before using it.
    BarWindowController* bar() const;

    AppController& controller;
};
