/*
 * Converts between clock times and seconds counted from the reference date by shifting with the
 * constant offset: Unix time 978307260 becomes 60.
 */
#include "Models/TimePoint.h"

#include <chrono>
#include <cmath>

TimePoint TimePoint::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double unixSeconds = std::chrono::duration<double>(sinceEpoch).count();
    return TimePoint{unixSeconds - referenceDateUnixSeconds};
}

TimePoint TimePoint::fromDateTime(const QDateTime& dateTime) {
    return TimePoint{static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds};
}

QDateTime TimePoint::toDateTime() const {
    // Rounds first, because the cast truncates and floating-point error can leave a value just
    // under a whole millisecond.
    const double msecs = std::round((secondsSinceReferenceDate + referenceDateUnixSeconds) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), Qt::UTC);
}
