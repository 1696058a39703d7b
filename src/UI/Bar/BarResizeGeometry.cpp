/*
 * Settles the bar's height from the wanted height and the room available.
 */
#include "UI/Bar/BarResizeGeometry.h"

#include <algorithm>
#include <cmath>

double BarResizeGeometry::effectiveHeight(double wanted, const QRectF& visibleFrame) {
    const double available = visibleFrame.height();
    if (!std::isfinite(available) || available <= 0)
        return 0;
    const double clamped = std::isfinite(wanted) ? std::clamp(wanted, minimumHeight, maximumHeight) : fallbackHeight;
    // The room wins over the minimum: 200 available leaves 176, although clamping gives 300.
    const double room = std::max(available - verticalMargins, 0.0);
    return std::min(room, clamped);
}
