#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QScreen;

// Where and for how long the copy toast shows. Pure functions; Qt's screen coordinates (y grows
// downwards) throughout.
namespace CopyToastPlacement {

inline constexpr int fadeInMilliseconds = 160;
inline constexpr int fadeOutMilliseconds = 180;
// Gap between the capsule's bottom edge and the bottom of the screen's available area.
inline constexpr int bottomGap = 34;
// Size of the panel before its first message.
inline constexpr QSize initialSize{236, 48};

// The screen to show on: the first whose frame holds the pointer, else the primary one, else the
// first; none without screens.
std::optional<int> screenIndex(const QList<QRect>& screenFrames, const QPoint& pointer, std::optional<int> primary);
// That rule over the live screens and the pointer; null without screens.
QScreen* screenUnderPointer();

// The capsule's frame: centred horizontally on the available area, its bottom edge `bottomGap`
// above the available area's bottom.
QRect capsuleFrame(const QRect& available, const QSize& capsule);

// The window's frame when the capsule sits `margin` inside it on every side (room for its shadow).
QRect windowFrame(const QRect& available, const QSize& capsule, int margin);

// Milliseconds from a show to the start of its fade-out.
int lingerMilliseconds(double lingerSeconds);

} // namespace CopyToastPlacement
