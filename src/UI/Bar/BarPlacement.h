#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <optional>

// Where the bar sits: centred along the bottom of a screen's available area, 12 points above its
// bottom edge, 28 points clear of each side and at most 1224 wide. Qt's global coordinates
// throughout (y grows downwards), so the bar's bottom edge is the area's bottom minus 12.
namespace BarPlacement {

inline constexpr double sideMargin = 28;
inline constexpr double bottomMargin = 12;
inline constexpr double maximumWidth = 1224;

// The bar's frame on an available area for a wanted height (clamped by BarResizeGeometry).
QRectF frame(const QRectF& visibleFrame, double wantedHeight);

// The frame in whole pixels, keeping the bottom edge where the exact frame has it.
QRect pixelFrame(const QRectF& frame);

// The screen the bar opens on: the first whose frame holds the pointer, else the nearest one
// (squared distance to the frame; on a tie the earlier stays); none without screens.
std::optional<int> targetScreen(const QPoint& pointer, const QList<QRect>& screenFrames);

} // namespace BarPlacement
