#pragma once

#include <QRectF>

// One drag of the bar's resize grabber. The bar stays anchored at the bottom, so the drag moves
// its top edge: in Qt's global coordinates (y grows downwards) moving the pointer up makes the
// bar taller.
struct BarResizeSession {
    // The bar's effective height when the drag began.
    double initialPanelHeight = 0;
    // The pointer's global y when the drag began.
    double initialScreenY = 0;
    // The available area every frame of this drag is computed against.
    QRectF visibleFrame;

    BarResizeSession() = default;
    BarResizeSession(double initialPanelHeight, double initialScreenY, const QRectF& visibleFrame);

    // The bar's frame for the pointer at that global y.
    QRectF frame(double screenY) const;
    // The height to store when the drag ends there: the shown height, clamped to the setting's
    // 300…720 (so a low screen can store more than it shows).
    double finalPersistedHeight(double screenY) const;

    bool operator==(const BarResizeSession&) const = default;

private:
    double rawHeight(double screenY) const;
};
