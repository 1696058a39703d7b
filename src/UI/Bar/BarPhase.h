#pragma once

// Where the bar's slide in or out stands. `showing` and `hiding` carry the epoch of the animation
// they belong to; `hidden` and `shown` carry none (epoch 0), so equal phases compare equal.
enum class BarPhaseKind { hidden, showing, shown, hiding };

struct BarPhase {
    BarPhaseKind kind = BarPhaseKind::hidden;
    int epoch = 0;

    static BarPhase hidden() { return {BarPhaseKind::hidden, 0}; }
    static BarPhase showing(int epoch) { return {BarPhaseKind::showing, epoch}; }
    static BarPhase shown() { return {BarPhaseKind::shown, 0}; }
    static BarPhase hiding(int epoch) { return {BarPhaseKind::hiding, epoch}; }

    // The bar counts as up while it slides in or stands shown.
    bool isUp() const { return kind == BarPhaseKind::showing || kind == BarPhaseKind::shown; }

    bool operator==(const BarPhase&) const = default;
};
