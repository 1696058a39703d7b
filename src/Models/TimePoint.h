#pragma once

#include <QDateTime>
#include <compare>

// A point in time as seconds since 2001-01-01T00:00:00Z, the form stored in JSON. Kept as the
// double itself so a value read from a file is written back bit for bit.
struct TimePoint {
    // Seconds between the Unix epoch and the reference date.
    static constexpr double referenceDateUnixSeconds = 978307200.0;

    double secondsSinceReferenceDate = 0;

    static TimePoint now();
    static TimePoint fromDateTime(const QDateTime& dateTime);
    // Millisecond precision: for display and calendar arithmetic only.
    QDateTime toDateTime() const;

    auto operator<=>(const TimePoint&) const = default;
};
