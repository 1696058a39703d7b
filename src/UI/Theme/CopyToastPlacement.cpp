/*
 * Works out the toast's screen, frame and linger time from plain values; only screenUnderPointer
 * reads live GUI state, which it passes to screenIndex. windowFrame builds on capsuleFrame and
 * grows the result by the margin.
 */
#include "UI/Theme/CopyToastPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace CopyToastPlacement {

std::optional<int> screenIndex(const QList<QRect>& screenFrames, const QPoint& pointer, std::optional<int> primary) {
    for (int i = 0; i < screenFrames.size(); ++i) {
        if (screenFrames.at(i).contains(pointer)) {
            return i;
        }
    }
    if (primary && *primary >= 0 && *primary < screenFrames.size()) {
        return primary;
    }
    if (!screenFrames.isEmpty()) {
        return 0;
    }
    return std::nullopt;
}

QRect capsuleFrame(const QRect& available, const QSize& capsule) {
    // The one place where "bottom edge above the bottom" (y upwards) becomes a top-left origin (y downwards).
    const double x = available.x() + available.width() / 2.0 - capsule.width() / 2.0;
    // Uses y plus height because QRect::bottom() is one less. An available area of 1920 by 1040 at
    // (0, 0) and a 236 by 48 capsule give bottom 1006, top 958 and x 842.
    const int bottom = available.y() + available.height() - bottomGap;
    return QRect(QPoint(int(std::lround(x)), bottom - capsule.height()), capsule);
}

QRect windowFrame(const QRect& available, const QSize& capsule, int margin) {
    return capsuleFrame(available, capsule).adjusted(-margin, -margin, margin, margin);
}

int lingerMilliseconds(double lingerSeconds) {
    // The negated test also sends NaN to 0.
    if (!(lingerSeconds > 0)) {
        return 0;
    }
    const double ms = std::round(lingerSeconds * 1000.0);
    // Capped while still a double, since converting a value beyond int's range is undefined.
    return int(std::min(ms, double(std::numeric_limits<int>::max())));
}

QScreen* screenUnderPointer() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (const QScreen* screen : screens) {
        frames.append(screen->geometry());
    }
    // indexOf gives -1 when the primary screen is not listed, which is passed on as no primary.
    const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
    const auto index =
        screenIndex(frames, QCursor::pos(), primary < 0 ? std::nullopt : std::optional<int>(int(primary)));
    return index ? screens.at(*index) : nullptr;
}

} // namespace CopyToastPlacement
