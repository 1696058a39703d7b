/*
 * Picks the screen for the bar and works out the bar's rectangle there, taking its height from
 * BarResizeGeometry. The pieces chain in order: targetScreen gives an index, frame an exact
 * rectangle on that screen's available area, and pixelFrame whole pixels for the window.
 */
#include "UI/Bar/BarPlacement.h"

#include "UI/Bar/BarResizeGeometry.h"

#include <algorithm>
#include <cmath>

QRectF BarPlacement::frame(const QRectF& visibleFrame, double wantedHeight) {
    // An area 1920 wide leaves 1864 and is capped at 1224; one narrower than 56 gives 0, not a
    // negative width.
    const double width = std::min(std::max(visibleFrame.width() - 2 * sideMargin, 0.0), maximumWidth);
    const double height = BarResizeGeometry::effectiveHeight(wantedHeight, visibleFrame);
    const double x = visibleFrame.center().x() - width / 2;
    const double y = visibleFrame.bottom() - bottomMargin - height;
    return QRectF(x, y, width, height);
}

QRect BarPlacement::pixelFrame(const QRectF& frame) {
    const int width = qRound(frame.width());
    const int height = qRound(frame.height());
    // Rounding y by itself could shift the bottom: y 100.5 and height 352.5 would end at 101 + 353
    // = 454, not 453.
    const int bottom = qRound(frame.bottom());
    return QRect(qRound(frame.x()), bottom - height, width, height);
}

std::optional<int> BarPlacement::targetScreen(const QPoint& pointer, const QList<QRect>& screenFrames) {
    for (int i = 0; i < screenFrames.size(); ++i) {
        if (screenFrames[i].contains(pointer))
            return i;
    }
    std::optional<int> nearest;
    qint64 best = 0;
    for (int i = 0; i < screenFrames.size(); ++i) {
        const QRect& screen = screenFrames[i];
        const qint64 dx = pointer.x() < screen.left()    ? screen.left() - pointer.x()
                          : pointer.x() > screen.right() ? pointer.x() - screen.right()
                                                         : 0;
        const qint64 dy = pointer.y() < screen.top()      ? screen.top() - pointer.y()
                          : pointer.y() > screen.bottom() ? pointer.y() - screen.bottom()
                                                          : 0;
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}
