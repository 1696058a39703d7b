#pragma once

#include <functional>

// Keeps the Paste Bar from hiding itself while a modal step (a prompt, an alert) has the keyboard.
// The manual flag goes back to its own earlier value afterwards, never to a combined value that
// includes the help overlay: that would leave the bar unable to hide once the overlay closes.
namespace AutoHideSuppression {

template <typename Step>
auto during(const std::function<bool()>& isManual, const std::function<void(bool)>& setManual, Step&& step) {
    const bool previous = isManual && isManual();
    if (setManual) {
        setManual(true);
    }
    struct Restore {
        const std::function<void(bool)>& setManual;
        bool previous;
        ~Restore() {
            if (setManual) {
                setManual(previous);
            }
        }
    } restore{setManual, previous};
    return step();
}

} // namespace AutoHideSuppression
