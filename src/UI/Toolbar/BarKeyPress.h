#pragma once

#include <QKeyEvent>
#include <Qt>

// One key press as the bar's key tables see it: the key, the modifiers, and whether it is an
// auto-repeat. Shift-Tab arrives from Qt as Backtab; it is folded back into Tab with Shift so the
// tables read like the keys the user pressed.
struct BarKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool isAutoRepeat = false;
    bool isKeyDown = true;

    static BarKeyPress from(const QKeyEvent& event) {
        return make(event.key(), event.modifiers(), event.isAutoRepeat(), event.type() == QEvent::KeyPress);
    }

    static BarKeyPress make(int key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat = false,
                            bool isKeyDown = true) {
        BarKeyPress press{key, modifiers, isAutoRepeat, isKeyDown};
        if (press.key == Qt::Key_Backtab) {
            press.key = Qt::Key_Tab;
            press.modifiers |= Qt::ShiftModifier;
        }
        return press;
    }

    // Ctrl (Command), Alt (Option) or Super (Control) held; Shift alone does not count.
    bool hasCommandModifier() const { return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier); }
    bool hasShift() const { return modifiers & Qt::ShiftModifier; }
    // Return, keypad Enter or Space: the keys that press a focused control.
    bool isPressKey() const { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }
};
