/*
 * Turns clicks and press keys into one activated signal. A mouse press only takes the keyboard,
 * and the release activates if it is still inside the item; keys go to the focus model's table
 * first. Focus is taken through the model when there is one, so its record of the last target
 * stays current.
 */
#include "UI/Toolbar/BarToolbarButton.h"

#include "UI/Toolbar/BarFirstResponder.h"
#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarToolbarFocus.h"

BarToolbarButton::BarToolbarButton(QQuickItem* parent) : BarFocusRegion(parent) {
    // The base class refuses all mouse buttons, so the left one has to be let back in.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void BarToolbarButton::setSymbol(const QString& symbol) {
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    Q_EMIT symbolChanged();
}

void BarToolbarButton::takeFocus() {
    if (toolbarFocus())
        toolbarFocus()->focus(target());
    else
        BarFirstResponder::make(this);
}

void BarToolbarButton::press() {
    takeFocus();
    Q_EMIT activated();
}

void BarToolbarButton::keyPressEvent(QKeyEvent* event) {
    if (toolbarFocus() && toolbarFocus()->handleKey(BarKeyPress::from(*event), window())) {
        event->accept();
        return;
    }
    const BarKeyPress key = BarKeyPress::from(*event);
    if (!key.hasCommandModifier() && key.isPressKey()) {
        // A repeat is accepted without pressing, so it does not travel on to the parent.
        if (!key.isAutoRepeat)
            press();
        event->accept();
        return;
    }
    event->ignore();
}

void BarToolbarButton::mousePressEvent(QMouseEvent* event) {
    takeFocus();
    event->accept();
}

void BarToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (contains(event->position()))
        press();
    event->accept();
}
