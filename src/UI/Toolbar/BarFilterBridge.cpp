/*
 * Keeps one button per filter and moves the keyboard among them. Focus runs in a loop: focus()
 * asks the window to give a button the keyboard, the button's focus events call setFocusedField,
 * and that tells observers and onFocusChanged. Keys arrive from a button's keyPressEvent in
 * handleKey, which acts on the registered button that holds the keyboard in that window. Buttons
 * are held through guarded pointers, so a lookup can give null.
 */
#include "UI/Toolbar/BarFilterBridge.h"

#include "UI/Toolbar/BarFilterButton.h"
#include "UI/Toolbar/BarFirstResponder.h"

#include <QQuickWindow>

BarFilterBridge::BarFilterBridge(QObject* parent) : QObject(parent) {}

void BarFilterBridge::setFocusedField(std::optional<BarFilterField> field) {
    const bool changed = m_focusedField != field;
    // Stored before either notice goes out, so a listener that reads focusedField() sees the new
    // value.
    m_focusedField = field;
    if (changed)
        Q_EMIT focusedFieldChanged();
    if (onFocusChanged)
        onFocusChanged(field);
}

void BarFilterBridge::setMenuTracking(bool tracking) {
    if (m_isMenuTracking == tracking)
        return;
    m_isMenuTracking = tracking;
    Q_EMIT isMenuTrackingChanged();
}

void BarFilterBridge::registerButton(BarFilterButton* button) {
    if (button)
        buttons.insert(button->field(), button);
}

void BarFilterBridge::removeButton(BarFilterButton* button) {
    if (!button)
        return;
    const auto found = buttons.find(button->field());
    if (found == buttons.end() || found->data() != button)
        return;
    // Must come before the erase: resign() finds the focused button through this table, and
    // without the entry it would leave the window's focus on it.
    if (BarFirstResponder::isFirstResponder(button))
        resign();
    buttons.erase(found);
}

BarFilterButton* BarFilterBridge::button(BarFilterField field) const {
    return buttons.value(field).data();
}

bool BarFilterBridge::focus(BarFilterField field) {
    BarFilterButton* target = button(field);
    return target && target->window() && BarFirstResponder::make(target);
}

bool BarFilterBridge::focusField(const QString& field) {
    const auto value = BarFilterFields::fromName(field);
    return value && focus(*value);
}

void BarFilterBridge::resign() {
    if (m_focusedField) {
        BarFilterButton* focused = button(*m_focusedField);
        if (BarFirstResponder::isFirstResponder(focused))
            BarFirstResponder::clear(focused->window());
    }
    setFocusedField(std::nullopt);
}

BarFilterButton* BarFilterBridge::firstResponderButton(QQuickWindow* window) const {
    if (!window)
        return nullptr;
    for (const QPointer<BarFilterButton>& candidate : buttons) {
        if (candidate && candidate->window() == window && BarFirstResponder::isFirstResponder(candidate))
            return candidate;
    }
    return nullptr;
}

bool BarFilterBridge::focusNeighbour(BarFilterField field, int step) {
    const int index = int(BarFilterFields::allCases().indexOf(field));
    // A step back is written as two steps forward, which avoids a negative index: from type (0),
    // (0 + 2) % 3 gives date, and from date (2), (2 + 1) % 3 wraps to type.
    return focus(BarFilterFields::allCases()[(index + (step < 0 ? 2 : 1)) % 3]);
}

bool BarFilterBridge::handleKey(const BarKeyPress& key, QQuickWindow* window) {
    if (m_isMenuTracking || !key.isKeyDown || key.hasCommandModifier())
        return false;
    BarFilterButton* focused = firstResponderButton(window);
    if (!focused)
        return false;
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key is consumed but does not open the menu again.
        if (!key.isAutoRepeat)
            focused->presentMenu();
        return true;
    case Qt::Key_Tab:
        // When set, onTab replaces the step to a neighbour, and its result decides whether the key
        // counts as consumed.
        if (onTab)
            return onTab(key.hasShift());
        return focusNeighbour(focused->field(), key.hasShift() ? -1 : 1);
    case Qt::Key_Escape:
        resign();
        return true;
    case Qt::Key_Left:
        return focusNeighbour(focused->field(), -1);
    case Qt::Key_Right:
        return focusNeighbour(focused->field(), 1);
    default:
        return false;
    }
}
