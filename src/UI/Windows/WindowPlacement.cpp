/*
 * Answers for QML where a window may lie and how far it must move; it keeps no state.
 */
#include "UI/Windows/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

QRect WindowPlacement::availableArea(QWindow* window) {
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

int WindowPlacement::topInside(int wanted, int height, const QRect& area, int margin) {
    if (!area.isValid()) {
        return wanted;
    }
    const int lowest = area.y() + area.height() - height - margin;
    // Area from 0, 1000 high, window 300, margin 10: lowest is 690, so 800 becomes 690.
    return std::max(area.y() + margin, std::min(wanted, lowest));
}
