/*
 * Turns the time between two moments into a localized text, short or long. shortText() picks a
 * unit by fixed age limits and puts a truncated count into a looked-up text; longText() asks an
 * ICU calendar for the unit and falls back to shortText() when ICU fails.
 * secondsUntilShortTextChanges() repeats the limits of shortText(), so the two have to change
 * together. Both text forms use one cached set of formatters that no lock guards, so calls have to
 * stay on one thread.
 */
#include "UI/Strip/ClipRelativeDate.h"

#include "Language/Localization.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

namespace {

// Both sides hold UTF-16, so the buffer can be read as it is. The length is passed because ICU's
// buffer need not end in a null, and QString copies the text, so the result outlives `text`.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU counts from 1970 in milliseconds, so the offset is added while the value is still in
// seconds.
double unixMilliseconds(TimePoint point) {
    return (point.secondsSinceReferenceDate + TimePoint::referenceDateUnixSeconds) * 1000.0;
}

// ICU's formatters are expensive to make and every visible card asks; keep one set per locale.
struct Formatters {
    QString localeID;
    icu::Locale locale;
    std::unique_ptr<icu::NumberFormat> numbers;
    std::unique_ptr<icu::SimpleDateFormat> monthDay;
    std::unique_ptr<icu::RelativeDateTimeFormatter> relative;
};

// Holds one locale at a time: a call for another one replaces what an earlier returned reference
// shows. `numbers` doubles as the mark of a filled cache, without which an empty identifier would
// match the initial state.
Formatters& formatters(const QString& localeID) {
    static Formatters cached;
    if (cached.numbers && cached.localeID == localeID) {
        return cached;
    }
    UErrorCode status = U_ZERO_ERROR;
    cached = Formatters{};
    cached.localeID = localeID;
    cached.locale = icu::Locale::forLanguageTag(localeID.toStdString(), status);
    if (U_FAILURE(status)) {
        cached.locale = icu::Locale::getRoot();
    }
    // ICU calls do nothing when handed a failed status, so it is cleared before each part; one
    // missing formatter then does not cost the others.
    status = U_ZERO_ERROR;
    cached.numbers.reset(icu::NumberFormat::createInstance(cached.locale, status));
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(cached.locale, status));
    if (U_SUCCESS(status)) {
        // The skeleton names only the fields; the generator puts them in the locale's own order,
        // such as "MMM d" for English.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMMd"), status);
        if (U_SUCCESS(status)) {
            cached.monthDay = std::make_unique<icu::SimpleDateFormat>(pattern, cached.locale, status);
        }
    }
    status = U_ZERO_ERROR;
    cached.relative = std::make_unique<icu::RelativeDateTimeFormatter>(cached.locale, nullptr, UDAT_STYLE_LONG,
                                                                       UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) {
        // A formatter that failed to build is dropped, so longText() can tell by a null pointer.
        cached.relative.reset();
    }
    return cached;
}

// Puts the count into a looked-up text such as "%ds ago" (also "%1$d" and "%lld").
QString withCount(const QString& format, long long count, Formatters& f) {
    // Plain digits stand in when there is no number formatter.
    QString number = QString::number(count);
    if (f.numbers) {
        icu::UnicodeString text;
        f.numbers->format(static_cast<int64_t>(count), text);
        number = fromIcu(text);
    }
    // Only the first placeholder is replaced, and a text without one comes back unchanged. In "%ds
    // ago" the match ends at the "d", so 5 gives "5s ago".
    static const QRegularExpression placeholder(QStringLiteral("%(?:1\\$)?(?:ll|l)?d"));
    QString out = format;
    const QRegularExpressionMatch match = placeholder.match(out);
    if (match.hasMatch()) {
        out.replace(match.capturedStart(), match.capturedLength(), number);
    }
    return out;
}

} // namespace

QString ClipRelativeDate::shortText(TimePoint date, TimePoint now, const QString& localeID) {
    const double age = now.secondsSinceReferenceDate - date.secondsSinceReferenceDate;
    // Written as a negation so that a NaN age ends here too, along with dates in the future.
    if (!(age >= 5)) {
        return localized(QStringLiteral("Just now"));
    }
    Formatters& f = formatters(localeID);
    // Each branch starts at one whole unit, so the count is at least 1 there: an age of 3599 gives
    // 59 minutes, 3600 gives 1 hour.
    const auto count = [age](double unit) { return static_cast<long long>(std::trunc(age / unit)); };
    if (age < 60) {
        return withCount(localized(QStringLiteral("%ds ago")), count(1), f);
    }
    if (age < 3600) {
        return withCount(localized(QStringLiteral("%dm ago")), count(60), f);
    }
    if (age < 86400) {
        return withCount(localized(QStringLiteral("%dh ago")), count(3600), f);
    }
    if (age < 604800) {
        return withCount(localized(QStringLiteral("%dd ago")), count(86400), f);
    }
    if (!f.monthDay) {
        return date.toDateTime().toLocalTime().date().toString(Qt::ISODate);
    }
    icu::UnicodeString text;
    f.monthDay->format(unixMilliseconds(date), text);
    return fromIcu(text);
}

std::optional<double> ClipRelativeDate::secondsUntilShortTextChanges(TimePoint date, TimePoint now) {
    const double age = now.secondsSinceReferenceDate - date.secondsSinceReferenceDate;
    if (std::isnan(age)) {
        // shortText() reads "Just now" for a NaN age at any time, so there is no change to wait
        // for.
        return std::nullopt;
    }
    if (age < 5) {
        // Holds for future dates as well: an age of -10 gives 15 seconds.
        return 5 - age;
    }
    // The text counts whole units, so it changes at the next whole multiple of the unit in use.
    const auto untilNext = [age](double unit) { return (std::floor(age / unit) + 1) * unit - age; };
    if (age < 60) {
        return untilNext(1);
    }
    if (age < 3600) {
        // An age of 90 gives (1 + 1) * 60 - 90 = 30, when "1m" turns into "2m". On an exact
        // multiple the wait is a full unit, not zero: 60 gives 60. The last step before an hour
        // lands on 3600, where the next unit takes over.
        return untilNext(60);
    }
    if (age < 86400) {
        return untilNext(3600);
    }
    if (age < 604800) {
        return untilNext(86400);
    }
    return std::nullopt;
}

QString ClipRelativeDate::longText(TimePoint date, TimePoint now, const QString& localeID) {
    const double age = now.secondsSinceReferenceDate - date.secondsSinceReferenceDate;
    if (!(age >= 8)) {
        return localized(QStringLiteral("Just now"));
    }
    Formatters& f = formatters(localeID);
    if (!f.relative) {
        return shortText(date, now, localeID);
    }
    // The largest calendar unit in which the two moments differ, counted from now back to the date.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(f.locale, status));
    if (U_FAILURE(status)) {
        return shortText(date, now, localeID);
    }
    calendar->setTime(unixMilliseconds(now), status);
    // The order matters, as the loop stops at the first unit that differs. For a date 8 days back
    // in the same year, month and year give 0 and week gives -1, hence "1 week ago".
    const std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    const UDate target = unixMilliseconds(date);
    for (const auto& [field, unit] : units) {
        // fieldDifference() also moves the calendar by the difference it returns. Each earlier
        // step returned 0, so the calendar still stands at `now`. A date in the past gives a
        // negative number, which formatNumeric() words as "ago".
        const int32_t difference = calendar->fieldDifference(target, field, status);
        if (U_FAILURE(status)) {
            break;
        }
        if (difference != 0) {
            icu::UnicodeString text;
            f.relative->formatNumeric(difference, unit, text, status);
            if (U_SUCCESS(status)) {
                return fromIcu(text);
            }
            break;
        }
    }
    return shortText(date, now, localeID);
}

QString ClipRelativeDate::localeID() {
    return AppLanguages::rawValue(Localization::shared().resolvedLanguage());
}

QString ClipRelativeDate::clipRelative(TimePoint date) {
    return shortText(date, TimePoint::now(), localeID());
}

QString ClipRelativeDate::clipRelativeLong(TimePoint date) {
    return longText(date, TimePoint::now(), localeID());
}

QString ClipRelativeDate::shortTextFor(double date, double now) {
    return shortText(TimePoint{date}, TimePoint{now}, localeID());
}

QString ClipRelativeDate::longTextFor(double date, double now) {
    return longText(TimePoint{date}, TimePoint{now}, localeID());
}

ClipRelativeDate* ClipRelativeDate::create(QQmlEngine*, QJSEngine*) {
    static ClipRelativeDate* instance = new ClipRelativeDate;
    // The object lives as long as the program, so the engine must not delete it; a later call
    // hands out the same pointer.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
