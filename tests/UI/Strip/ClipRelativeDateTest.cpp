/*
 * Checks the short and long age texts of a clip, and the forecast of when the short text next
 * changes, against a fixed "now" instead of the system clock. Each row gives an age in seconds,
 * which is turned into a creation time that far before the fixed moment. The forecast is tested
 * together with the short text: the clock is moved to just before and exactly onto the predicted
 * moment, and the two texts are compared.
 */
#include "UI/Strip/ClipRelativeDate.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

// Noon UTC, so that the month and day are the same in every time zone within twelve hours.
const TimePoint march4 = TimePoint::fromDateTime(QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC));

// A negative age gives a time after march4, which is how the "future" rows are made.
TimePoint ago(double seconds) {
    return TimePoint{march4.secondsSinceReferenceDate - seconds};
}

} // namespace

class ClipRelativeDateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortAge_data() {
        // QTest wants each value to have exactly its column's type, so ages are written as
        // doubles: a plain 60 would be an int and be refused.
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("future") << -30.0 << QStringLiteral("Just now");
        QTest::newRow("0 s") << 0.0 << QStringLiteral("Just now");
        QTest::newRow("4.9 s") << 4.9 << QStringLiteral("Just now");
        // Up to here an age below five seconds, or in the future, is "Just now". From here on the
        // number is cut off, not rounded: 59.9 s gives 59s, 119 s gives 1m and 86399 s, which is
        // 23.99 hours, gives 23h.
        QTest::newRow("5 s") << 5.0 << QStringLiteral("5s ago");
        QTest::newRow("59.9 s") << 59.9 << QStringLiteral("59s ago");
        QTest::newRow("60 s") << 60.0 << QStringLiteral("1m ago");
        QTest::newRow("119 s") << 119.0 << QStringLiteral("1m ago");
        QTest::newRow("3599 s") << 3599.0 << QStringLiteral("59m ago");
        QTest::newRow("1 h") << 3600.0 << QStringLiteral("1h ago");
        QTest::newRow("just under a day") << 86399.0 << QStringLiteral("23h ago");
        QTest::newRow("1 day") << 86400.0 << QStringLiteral("1d ago");
        QTest::newRow("just under a week") << 604799.0 << QStringLiteral("6d ago");
    }

    void shortAge() {
        QFETCH(double, age);
        QFETCH(QString, expected);
        QCOMPARE(ClipRelativeDate::shortText(ago(age), march4, QStringLiteral("en")), expected);
    }

    void shortAgeFromAWeekOnIsTheMonthAndDay_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("expected");
        // 604800 s is 7 x 86400, the first age shown as a date. 2024 is a leap year, so seven days
        // before 4 March is 26 February. One second less still reads "6d ago" in the rows of
        // shortAge.
        QTest::newRow("en, exactly 7 days") << QStringLiteral("en") << 604800.0 << QStringLiteral("Feb 26");
        // 29 February 2024 lies in between, so it takes 366 days to get back to 4 March 2023. The
        // text has no year, although the year differs.
        QTest::newRow("en, a year") << QStringLiteral("en") << 366.0 * 86400 << QStringLiteral("Mar 4");
        QTest::newRow("de") << QStringLiteral("de") << 604800.0 << QStringLiteral("26. Feb.");
        // The escapes are the characters for month and day, so both rows expect a 2 and a 26, each
        // followed by its sign.
        QTest::newRow("ja") << QStringLiteral("ja") << 604800.0 << QStringLiteral("2\u670826\u65e5");
        QTest::newRow("zh-Hans") << QStringLiteral("zh-Hans") << 604800.0 << QStringLiteral("2\u670826\u65e5");
    }

    void shortAgeFromAWeekOnIsTheMonthAndDay() {
        QFETCH(QString, locale);
        QFETCH(double, age);
        QFETCH(QString, expected);
        QCOMPARE(ClipRelativeDate::shortText(ago(age), march4, locale), expected);
    }

    // The long text differs from the short one in two ways: "Just now" lasts until eight seconds
    // instead of five, and ages of a week or more stay relative instead of turning into a date.
    // The largest unit that fits is used and the rest is dropped: 9000 s is 2.5 hours and reads "2
    // hours ago", 40 days read "1 month ago".
    void longAge_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("future") << QStringLiteral("en") << -100.0 << QStringLiteral("Just now");
        QTest::newRow("7.9 s") << QStringLiteral("en") << 7.9 << QStringLiteral("Just now");
        QTest::newRow("8 s") << QStringLiteral("en") << 8.0 << QStringLiteral("8 seconds ago");
        QTest::newRow("1 min") << QStringLiteral("en") << 60.0 << QStringLiteral("1 minute ago");
        QTest::newRow("2 h 30 min") << QStringLiteral("en") << 9000.0 << QStringLiteral("2 hours ago");
        QTest::newRow("6 days") << QStringLiteral("en") << 6 * 86400.0 << QStringLiteral("6 days ago");
        QTest::newRow("8 days") << QStringLiteral("en") << 8 * 86400.0 << QStringLiteral("1 week ago");
        QTest::newRow("40 days") << QStringLiteral("en") << 40 * 86400.0 << QStringLiteral("1 month ago");
        QTest::newRow("400 days") << QStringLiteral("en") << 400 * 86400.0 << QStringLiteral("1 year ago");
        QTest::newRow("de, 2 h") << QStringLiteral("de") << 7200.0 << QStringLiteral("vor 2 Stunden");
        QTest::newRow("pt-BR, 3 days") << QStringLiteral("pt-BR") << 3 * 86400.0 << QStringLiteral("h\u00e1 3 dias");
    }

    void longAge() {
        QFETCH(QString, locale);
        QFETCH(double, age);
        QFETCH(QString, expected);
        QCOMPARE(ClipRelativeDate::longText(ago(age), march4, locale), expected);
    }

    // The bar's clock steps exactly then: the text must read the same just before and differ after.
    void shortTextChangesWhenPredicted_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<double>("expected");
        // The expected value is the distance to the next limit of the short text. An age of -3
        // needs 8 s to reach 5, 94 s needs 26 to reach two minutes, and 4200 s needs 3000 to reach
        // two hours.
        QTest::newRow("future") << -3.0 << 8.0;
        QTest::newRow("new") << 0.0 << 5.0;
        // Quarters and halves are exact in binary, so they survive being subtracted from a large
        // time without rounding.
        QTest::newRow("4.25 s") << 4.25 << 0.75;
        QTest::newRow("5 s") << 5.0 << 1.0;
        QTest::newRow("59.5 s") << 59.5 << 0.5;
        QTest::newRow("94 s") << 94.0 << 26.0;
        QTest::newRow("59 min 30 s") << 3570.0 << 30.0;
        QTest::newRow("1 h 10 min") << 4200.0 << 3000.0;
        QTest::newRow("23 h 59 min") << 86340.0 << 60.0;
        // 601200 s needs 3600 to reach 604800, where the text turns into a date.
        QTest::newRow("6 days 23 h") << 601200.0 << 3600.0;
    }

    void shortTextChangesWhenPredicted() {
        QFETCH(double, age);
        QFETCH(double, expected);
        const auto until = ClipRelativeDate::secondsUntilShortTextChanges(ago(age), march4);
        // An empty result must end the test here, because the next line reads the value.
        QVERIFY(until);
        QCOMPARE(*until, expected);
        // The clip keeps its creation time and only "now" moves on, as it does on screen.
        const auto textAt = [age](double later) {
            return ClipRelativeDate::shortText(ago(age), TimePoint{march4.secondsSinceReferenceDate + later},
                                               QStringLiteral("en"));
        };
        // A forecast that is too late fails here, because the text has already changed by then;
        // one that is too early fails on the next line, because it has not changed yet.
        QCOMPARE(textAt(*until - 0.01), textAt(0));
        QVERIFY(textAt(*until) != textAt(0));
    }

    // An age of exactly 604800 s is the first without a next change. An empty result tells the
    // caller that there is no step to wait for.
    void monthAndDayNeverChange() {
        QCOMPARE(ClipRelativeDate::secondsUntilShortTextChanges(ago(604800), march4), std::nullopt);
        QCOMPARE(ClipRelativeDate::secondsUntilShortTextChanges(ago(400 * 86400.0), march4), std::nullopt);
    }
};

QUILLFEN_TEST(ClipRelativeDateTest)
#include "ClipRelativeDateTest.moc"
