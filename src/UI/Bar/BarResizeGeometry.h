#pragma once

#include <QRectF>

// The height rule every frame of the bar follows.
namespace BarResizeGeometry {

inline constexpr double minimumHeight = 300;
inline constexpr double maximumHeight = 720;
// The height used when the wanted one is not a finite number.
inline constexpr double fallbackHeight = 352;
// Free space kept above and below the bar together (12 points each).
inline constexpr double verticalMargins = 24;

// The wanted height clamped to 300…720 (352 when not finite), and never taller than the visible
// frame leaves room for; 0 when the visible frame has no positive finite height.
double effectiveHeight(double wanted, const QRectF& visibleFrame);

} // namespace BarResizeGeometry
