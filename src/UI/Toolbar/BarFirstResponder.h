#pragma once

#include <QQuickItem>
#include <QQuickWindow>

// The window's keyboard owner for the bar's toolbar pieces: an item "is first responder" when it
// is its window's active focus item.
namespace BarFirstResponder {

inline bool isFirstResponder(const QQuickItem* item) {
    return item && item->window() && item->window()->activeFocusItem() == item;
}

// Gives the keyboard to the item; false when it has no window or did not take it.
inline bool make(QQuickItem* item) {
    if (!item || !item->window())
        return false;
    item->forceActiveFocus(Qt::OtherFocusReason);
    return item->hasActiveFocus();
}

// Leaves no control with the keyboard: the one that has it drops its focus, and the keyboard goes
// back to the scope around it.
inline void clear(QQuickWindow* window) {
    if (!window)
        return;
    if (QQuickItem* focused = window->activeFocusItem(); focused && focused != window->contentItem())
        focused->setFocus(false, Qt::OtherFocusReason);
}

} // namespace BarFirstResponder
