#pragma once

#include "Models/TimePoint.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

// The age of a clip as its card shows it: a short form ("5s ago", "3h ago", "Mar 4") and a long
// one ("3 hours ago"), in the interface language.
class ClipRelativeDate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Under 5 s (or in the future) "Just now"; then seconds, minutes, hours and days up to a week;
    // from 7 days on the month and day. Counts are truncated towards zero.
    static QString shortText(TimePoint date, TimePoint now, const QString& localeID);
    // Under 8 s (or in the future) "Just now"; otherwise a relative phrase in the largest calendar
    // unit that is not zero ("8 seconds ago", "1 week ago").
    static QString longText(TimePoint date, TimePoint now, const QString& localeID);
    // Seconds from `now` until shortText() of `date` next reads differently; none once it shows the
    // month and day, which never change.
    static std::optional<double> secondsUntilShortTextChanges(TimePoint date, TimePoint now);

    // The locale of the texts: the raw value of the resolved interface language.
    static QString localeID();
    // The two forms now, in the interface language (`Date.clipRelative`, `Date.clipRelativeLong`).
    static QString clipRelative(TimePoint date);
    static QString clipRelativeLong(TimePoint date);

    // For QML: dates as seconds since 2001-01-01T00:00:00Z; `now` lets the view tick.
    Q_INVOKABLE static QString shortTextFor(double date, double now);
    Q_INVOKABLE static QString longTextFor(double date, double now);

    static ClipRelativeDate* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    ClipRelativeDate() = default;
};
