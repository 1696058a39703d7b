/*
 * Turns hover reports into a delayed visible flag and works out where the bubble goes.
 * hoverChanged() starts or stops a single-shot timer, and only that timer's timeout sets the flag.
 * The setters emit a signal only on a real change, after storing the value, so handlers read the
 * new state.
 */
#include "UI/Theme/QuillfenTooltipState.h"

#include <algorithm>
#include <cmath>

QuillfenTooltipState::QuillfenTooltipState(QObject* parent) : QObject(parent) {
    delay.setSingleShot(true);
    delay.setTimerType(Qt::PreciseTimer);
    delay.setInterval(delayMilliseconds);
    connect(&delay, &QTimer::timeout, this, [this] {
        if (hovered) {
            setVisible(true);
        }
    });
}

QPointF QuillfenTooltipState::bubblePosition(const QRectF& content, const QSizeF& bubble, const QSizeF& window) {
    constexpr qreal lift = 34;
    constexpr qreal margin = 4;
    // The lower bound is applied last and wins when the bubble is larger than the window, where
    // high falls below low; std::clamp would be undefined there.
    const auto within = [](qreal value, qreal low, qreal high) { return std::max(low, std::min(value, high)); };
    // With content top 20, y is -14 and the bubble moves below; a bubble 26 high then keeps a gap
    // of 8, as it would above.
    qreal y = content.top() - lift;
    if (y < margin) {
        // The same gap as above, mirrored below the content.
        y = content.bottom() + std::max(margin, lift - bubble.height());
    }
    y = within(y, margin, window.height() - bubble.height() - margin);
    const qreal x = within(content.center().x() - bubble.width() / 2, margin, window.width() - bubble.width() - margin);
    return {std::round(x), std::round(y)};
}

void QuillfenTooltipState::hoverChanged(bool inside) {
    setHovered(inside);
    ++revision;
    Q_EMIT hoverRevisionChanged();
    if (!inside) {
        setVisible(false);
    }
    // A new revision cancels the wait of the previous one.
    delay.stop();
    if (hovered) {
        delay.start();
    }
}

void QuillfenTooltipState::tapped() {
    setVisible(false);
}

// Stopping the timer first keeps a pending wait from showing a bubble for a view that has gone.
void QuillfenTooltipState::disappeared() {
    delay.stop();
    setHovered(false);
    setVisible(false);
}

void QuillfenTooltipState::setHovered(bool value) {
    if (value == hovered) {
        return;
    }
    hovered = value;
    Q_EMIT hoveredChanged();
}

void QuillfenTooltipState::setVisible(bool value) {
    if (value == visible) {
        return;
    }
    visible = value;
    Q_EMIT visibleChanged();
}
