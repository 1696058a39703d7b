#include "UI/Strip/ClipAgeClock.h"

#include "UI/Strip/ClipRelativeDate.h"

#include <QWindow>
#include <cmath>

ClipAgeClock::ClipAgeClock(Clock clock, QObject* parent) : QObject(parent), clock(std::move(clock)) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ClipAgeClock::step);
}

ClipAgeClock& ClipAgeClock::shared() {
    static ClipAgeClock* instance = new ClipAgeClock;
    return *instance;
}

TimePoint ClipAgeClock::read() const {
    return clock ? clock() : TimePoint::now();
}

TimePoint ClipAgeClock::now() const {
    return active ? shown : read();
}

void ClipAgeClock::setClock(Clock value) {
    clock = std::move(value);
    shown = read();
    reschedule();
}

void ClipAgeClock::setActive(bool value) {
    if (active == value) {
        return;
    }
    active = value;
    if (active) {
        // Texts went stale while the bar was away.
        shown = read();
        Q_EMIT nowChanged();
    }
    reschedule();
}

void ClipAgeClock::follow(QWindow* window) {
    connect(window, &QWindow::visibleChanged, this, &ClipAgeClock::setActive);
    setActive(window->isVisible());
}

void ClipAgeClock::watch(QObject* owner, WatchedDate date) {
    watched.insert(owner, std::move(date));
    connect(owner, &QObject::destroyed, this, [this, owner] {
        watched.remove(owner);
        reschedule();
    });
    reschedule();
}

void ClipAgeClock::reschedule() {
    const TimePoint current = read();
    bool changing = false;
    if (active) {
        for (const WatchedDate& date : std::as_const(watched)) {
            const std::optional<TimePoint> point = date();
            if (point && ClipRelativeDate::secondsUntilShortTextChanges(*point, current)) {
                changing = true;
                break;
            }
        }
    }
    if (!changing) {
        timer.stop();
        return;
    }
    // No age could change while the clock stood still, so every card read its stable text from a
    // moment that may lie long past; a card that can change must count from the present.
    if (!timer.isActive() && current.secondsSinceReferenceDate - shown.secondsSinceReferenceDate >= 1) {
        shown = current;
        Q_EMIT nowChanged();
    }
    // After an early step the shown moment is already the boundary: the next step is the one after it,
    // not a second step at the same boundary a few milliseconds later.
    const double seconds = std::max(current.secondsSinceReferenceDate, shown.secondsSinceReferenceDate);
    const double boundary = (std::floor(seconds / 60) + 1) * 60;
    nextStep = TimePoint{boundary};
    timer.start(std::max(1, int(std::ceil((boundary - seconds) * 1000))));
}

std::optional<int> ClipAgeClock::pendingMilliseconds() const {
    return timer.isActive() ? std::optional<int>(timer.remainingTime()) : std::nullopt;
}

void ClipAgeClock::step() {
    // A timer that fires a little early still shows the text of the step it was set for; a clock
    // set back by more than a second is believed.
    const TimePoint current = read();
    const double behind = nextStep.secondsSinceReferenceDate - current.secondsSinceReferenceDate;
    shown = behind > 0 && behind < 1 ? nextStep : current;
    Q_EMIT nowChanged();
    reschedule();
}
