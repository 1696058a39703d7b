#include "QuillfenTooltipState.h"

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
