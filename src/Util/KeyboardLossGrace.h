#pragma once

#include <QtGlobal>
#include <functional>

class QObject;

// A window that closes when it loses the keyboard waits before it does: window managers pass the
// keyboard away and back while windows map (seen for up to 150 ms under load). Only a loss that
// lasts is the user moving elsewhere.
class KeyboardLossGrace {
public:
    static constexpr int defaultMilliseconds = 300;

    // Runs `lasted` once `milliseconds` have passed, unless the keyboard came back (`voidLoss`) or
    // another loss was reported meanwhile. Nothing runs once `context` is gone.
    void lost(QObject* context, std::function<void()> lasted, int milliseconds = defaultMilliseconds);
    // The keyboard came back, or the showing ended: a pending loss no longer counts.
    void voidLoss() { ++generation; }

private:
    quint64 generation = 0;
};
