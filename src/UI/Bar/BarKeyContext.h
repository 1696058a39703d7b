#pragma once

#include "Models/ClipItem.h"
#include "Models/TimePoint.h"
#include "Monitor/PasteFormat.h"
#include "UI/Toolbar/BarFocusTarget.h"
#include "UI/Toolbar/BarKeyPress.h"

#include <QStringList>
#include <optional>

class QKeyEvent;
class QWindow;

// What the bar's key handling reads and drives outside the clip store: the bar window and its
// keyboard owners, the toolbar and filter key tables, the browser strip and the controller's
// commands. The application controller implements it over the bar window controller; tests fake it.
class BarKeyContext {
public:
    virtual ~BarKeyContext() = default;

    // The bar's window; null when there is no bar controller or it has no window.
    virtual QWindow* barWindow() const = 0;
    // The bar's window is the key window.
    virtual bool barWindowIsKey() const = 0;
    // The resize grabber holds the keyboard; its own keys must reach it.
    virtual bool resizeHandleOwnsKeyboard() const = 0;
    // A toolbar menu of the bar controller is open.
    virtual bool isToolbarMenuTracking() const = 0;
    // A filter menu (the filter bridge's) or a toolbar focus menu is open.
    virtual bool isFilterMenuTracking() const = 0;
    virtual bool isToolbarFocusMenuTracking() const = 0;
    virtual bool filterOwnsKeyboard() const = 0;
    virtual bool searchOwnsFirstResponder() const = 0;
    // An input method is composing in the search field.
    virtual bool searchHasMarkedText() const = 0;
    // Gives the search field the keyboard with the caret at the end; false when it did not take it.
    virtual bool focusSearchAtEnd() = 0;

    // The toolbar control holding the keyboard in the bar window; none while the strip has it.
    virtual std::optional<BarFocusTarget> toolbarTarget() const = 0;
    virtual bool toolbarHandleKey(const BarKeyPress& key) = 0;
    virtual void moveToolbarFocus(int step) = 0;
    // The toolbar control used last (at first the search field) takes the keyboard.
    virtual void focusRecentToolbarControl() = 0;
    virtual bool filterHandleKey(const BarKeyPress& key) = 0;

    // The browser strip: its shown pages' identifiers in order, the selection and keyboard focus.
    virtual QStringList browserPageIDs() const = 0;
    virtual int browserSelectedCount() const = 0;
    virtual std::optional<QString> browserFocusedID() const = 0;
    virtual void browserSelectAll() = 0;
    virtual void browserRefresh() = 0;
    virtual void browserSelectFirst() = 0;
    virtual void browserSelect(const QString& pageID, bool extending) = 0;
    virtual void pasteBrowserPages(const QStringList& pageIDs) = 0;

    // Commands of the controller.
    virtual void pasteSelected() = 0;
    virtual void pasteItem(const ClipItem& item, PasteFormat format) = 0;
    virtual void copySelected() = 0;
    virtual void askAISelection() = 0;
    virtual void showPreview(const ClipItem& item) = 0;
    virtual bool isPreviewVisible() const = 0;
    virtual void closePreview() = 0;
    virtual void deleteEffectiveSelection(bool permanently) = 0;
    virtual void moveBarSection(int step) = 0;
    virtual void focusBarFilters(bool backwards) = 0;
    virtual void updateBarSearchText(const QString& text) = 0;
    virtual void clearBarSearch() = 0;
    // Ends the browser strip, stops the key monitor and hides the bar.
    virtual void hideBar() = 0;
    // The settings window on its current pane.
    virtual void showSettings() = 0;
    virtual void toggleQuillfenPause() = 0;
    // The menu commands' own key equivalents (Quit, Hide…), which a menu bar would take on other
    // desktops; true when one ran.
    virtual bool performMenuKeyEquivalent(const QKeyEvent& event) = 0;

    // When the search text was last emptied from the keyboard.
    virtual TimePoint searchClearedAt() const = 0;
    virtual void setSearchClearedAt(const TimePoint& time) = 0;
    // The modifiers of the last left mouse-down in the bar window; the cards read them on click.
    virtual void setCardClickModifiers(Qt::KeyboardModifiers modifiers) = 0;
};
