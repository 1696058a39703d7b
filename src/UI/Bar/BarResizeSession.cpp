/*
 * Turns pointer positions during one drag into bar frames and, at its end, a height to store, all
 * measured from the fixed starting values.
 */
#include "UI/Bar/BarResizeSession.h"

#include "UI/Bar/BarPlacement.h"
#include "UI/Bar/BarResizeGeometry.h"

#include <algorithm>
#include <cmath>

BarResizeSession::BarResizeSession(double initialPanelHeight, double initialScreenY, const QRectF& visibleFrame)
    : initialPanelHeight(BarResizeGeometry::effectiveHeight(initialPanelHeight, visibleFrame)),
      initialScreenY(initialScreenY), visibleFrame(visibleFrame) {}

double BarResizeSession::rawHeight(double screenY) const {
    // A pointer position that is not a number keeps the height the drag began with.
    if (!std::isfinite(initialScreenY) || !std::isfinite(screenY))
        return initialPanelHeight;
    // From height 352 and y 700, a pointer at 650 gives 700 - 650 + 352 = 402.
    return BarResizeGeometry::effectiveHeight(initialScreenY - screenY + initialPanelHeight, visibleFrame);
}

QRectF BarResizeSession::frame(double screenY) const {
    // The height is limited again in there, which changes nothing: 176 on a 200-high area stays
    // 176.
    return BarPlacement::frame(visibleFrame, rawHeight(screenY));
}

double BarResizeSession::finalPersistedHeight(double screenY) const {
    const double height = rawHeight(screenY);
    if (!std::isfinite(height))
        return BarResizeGeometry::fallbackHeight;
    return std::clamp(height, BarResizeGeometry::minimumHeight, BarResizeGeometry::maximumHeight);
}
