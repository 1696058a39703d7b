#pragma once

#include "Models/TimePoint.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <limits>
#include <optional>

class QWindow;

// The time clip cards count their ages from. While active (the bar is up) it holds one moment, taken
// when it became active and moved on once a minute, on the minute, and only while some watched card's
// age text can still change: every card reads its age from that same moment, whenever it is drawn,
// so a card redrawn later never reads older than its neighbour, and all ages change together in one
// frame instead of a redraw whenever one card's seconds tick. While inactive it keeps no timer and
// simply reads the clock.
class ClipAgeClock : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TimePoint()>;
    using WatchedDate = std::function<std::optional<TimePoint>()>;

    explicit ClipAgeClock(Clock clock = {}, QObject* parent = nullptr);

    static ClipAgeClock& shared();

    // While active, the moment of the last step (or of becoming active); otherwise the clock.
    TimePoint now() const;
    // Tests only: where the time comes from; none means the system clock.
    void setClock(Clock clock);

    bool isActive() const { return active; }
    void setActive(bool value);
    // Active exactly while `window` is visible.
    void follow(QWindow* window);

    // `date` is read whenever the clock plans its next step; forgotten when `owner` is destroyed.
    void watch(QObject* owner, WatchedDate date);
    // A watched date may have changed: plans the next step again.
    void reschedule();
    // Milliseconds until the next step; none while idle.
    std::optional<int> pendingMilliseconds() const;

Q_SIGNALS:
    // Every age text may read differently now.
    void nowChanged();

private:
    void step();
    TimePoint read() const;

    Clock clock;
    QTimer timer;
    bool active = false;
    QHash<const QObject*, WatchedDate> watched;
    TimePoint shown{-std::numeric_limits<double>::infinity()};
    TimePoint nextStep;
};
