/*
 * Pins the fixed tables behind the settings' enumerations: raw values, day counts, titles and
 * modifier masks, and how numbers outside them are mapped. Retention presets are looked up by raw
 * value, by day count and by slider position, and the tests check that these three ways agree. Raw
 * values are also used as positions in all(), so a reordered list fails here.
 */
#include "Settings/Model/ClipColorTheme.h"
#include "Settings/Model/HistoryRetentionMode.h"
#include "Settings/Model/HistoryRetentionPreset.h"
#include "Settings/Model/ShortcutModifier.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <climits>

class SettingsEnumerationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presets_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortTitle");
        QTest::newRow("day") << 0 << 1 << QStringLiteral("1 Day") << QStringLiteral("1d");
        QTest::newRow("week") << 1 << 7 << QStringLiteral("1 Week") << QStringLiteral("1w");
        QTest::newRow("twoWeeks") << 2 << 14 << QStringLiteral("2 Weeks") << QStringLiteral("2w");
        QTest::newRow("threeWeeks") << 3 << 21 << QStringLiteral("3 Weeks") << QStringLiteral("3w");
        QTest::newRow("month") << 4 << 30 << QStringLiteral("1 Month") << QStringLiteral("1m");
        QTest::newRow("twoMonths") << 5 << 60 << QStringLiteral("2 Months") << QStringLiteral("2m");
        QTest::newRow("threeMonths") << 6 << 90 << QStringLiteral("3 Months") << QStringLiteral("3m");
        QTest::newRow("sixMonths") << 7 << 180 << QStringLiteral("6 Months") << QStringLiteral("6m");
        QTest::newRow("year") << 8 << 365 << QStringLiteral("1 Year") << QStringLiteral("1y");
        // Forever has 0 days, so a day count of 0 means no age limit rather than immediate expiry.
        QTest::newRow("forever") << 9 << 0 << QStringLiteral("Forever") << QStringLiteral("∞");
    }

    void presets() {
        QFETCH(int, raw);
        QFETCH(int, days);
        QFETCH(QString, title);
        QFETCH(QString, shortTitle);
        const auto preset = HistoryRetentionPresets::fromRawValue(raw);
        QVERIFY(preset);
        QCOMPARE(HistoryRetentionPresets::all().at(raw), *preset);
        QCOMPARE(HistoryRetentionPresets::days(*preset), days);
        QCOMPARE(HistoryRetentionPresets::title(*preset), title);
        QCOMPARE(HistoryRetentionPresets::shortTitle(*preset), shortTitle);
        // The slider round-trips through the day count.
        QCOMPARE(HistoryRetentionPresets::nearestDays(days), *preset);
    }

    void nearestDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("raw");
        // On a tie the shorter preset wins: 4 is three days from both 1 and 7, and 45 is fifteen
        // from both 30 and 60.
        QTest::newRow("tie 4 keeps day") << 4 << 0;
        QTest::newRow("tie 45 keeps month") << 45 << 4;
        QTest::newRow("135") << 135 << 6;
        // The change from half a year to a year lies between these two rows: 272 is 92 from 180
        // and 93 from 365, while 273 is 93 and 92.
        QTest::newRow("272") << 272 << 7;
        QTest::newRow("273") << 273 << 8;
        // Zero and below mean Forever and are not measured for distance, or they would land on the
        // 1-day preset.
        QTest::newRow("zero") << 0 << 9;
        QTest::newRow("negative") << -5 << 9;
        QTest::newRow("far above a year") << 10000 << 8;
        // The extremes of int must give an answer too, so a distance computed from them must not
        // overflow.
        QTest::newRow("largest int") << INT_MAX << 8;
        QTest::newRow("smallest int") << INT_MIN << 9;
        QTest::newRow("30") << 30 << 4;
    }

    void nearestDays() {
        QFETCH(int, days);
        QFETCH(int, raw);
        QCOMPARE(HistoryRetentionPresets::rawValue(HistoryRetentionPresets::nearestDays(days)), raw);
    }

    void sliderIndex_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("raw");
        QTest::newRow("half rounds up") << 2.5 << 3;
        QTest::newRow("below half") << 2.49 << 2;
        QTest::newRow("slightly negative") << -0.4 << 0;
        QTest::newRow("negative") << -3.0 << 0;
        // Whichever way a negative half rounds, the result is held at the first index.
        QTest::newRow("negative half") << -0.5 << 0;
        QTest::newRow("past the end") << 9.6 << 9;
        QTest::newRow("far past the end") << 12.0 << 9;
        // Far too large for an int, so the position has to be bounded before it is converted.
        QTest::newRow("huge") << 1e300 << 9;
        // NaN compares false with everything and slips through plain range checks; it must still
        // give the first preset.
        QTest::newRow("not a number") << qQNaN() << 0;
    }

    void sliderIndex() {
        QFETCH(double, position);
        QFETCH(int, raw);
        QCOMPARE(HistoryRetentionPresets::rawValue(HistoryRetentionPresets::fromSliderIndex(position)), raw);
    }

    void rawValuesOutOfRange() {
        QCOMPARE(HistoryRetentionPresets::fromRawValue(10), std::nullopt);
        QCOMPARE(HistoryRetentionPresets::fromRawValue(-1), std::nullopt);
        QCOMPARE(ClipColorThemes::fromRawValue(3), std::nullopt);
        QCOMPARE(ClipColorThemes::fromRawValue(-1), std::nullopt);
        QCOMPARE(ClipColorThemes::fromRawValue(2), ClipColorTheme::accentShades);
        QCOMPARE(HistoryRetentionModes::fromRawValue(QStringLiteral("timeInterval")),
                 HistoryRetentionMode::timeInterval);
        // The match is case-sensitive: the stored spelling is "itemCount", as the next check
        // shows.
        QCOMPARE(HistoryRetentionModes::fromRawValue(QStringLiteral("itemcount")), std::nullopt);
        QCOMPARE(HistoryRetentionModes::rawValue(HistoryRetentionMode::itemCount), QStringLiteral("itemCount"));
    }

    // Each mask is a single bit, and the index is the place in all(), which does not follow the
    // size of the mask: 512 comes last, after 4096.
    void shortcutModifiers_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("index"); // -1: none
        QTest::addColumn<QString>("title");
        QTest::newRow("command") << 256 << 0 << QStringLiteral("Ctrl");
        QTest::newRow("option") << 2048 << 1 << QStringLiteral("Alt");
        QTest::newRow("control") << 4096 << 2 << QStringLiteral("Super");
        QTest::newRow("shift") << 512 << 3 << QStringLiteral("Shift");
        // 768 is 256 + 512. Two modifiers together are not one modifier, so the lookup gives none.
        QTest::newRow("Shift and Command") << 768 << -1 << QString();
        QTest::newRow("none") << 0 << -1 << QString();
    }

    void shortcutModifiers() {
        QFETCH(int, mask);
        QFETCH(int, index);
        QFETCH(QString, title);
        const auto modifier = ShortcutModifiers::fromCarbonValue(mask);
        // For the rows with index -1 this is the whole check, since there is no modifier to look
        // up.
        QCOMPARE(modifier.has_value(), index >= 0);
        if (modifier) {
            QCOMPARE(*modifier, ShortcutModifiers::all().at(index));
            QCOMPARE(ShortcutModifiers::carbonValue(*modifier), mask);
            QCOMPARE(ShortcutModifiers::title(*modifier), title);
        }
    }
};

QUILLFEN_TEST(SettingsEnumerationsTest)
#include "SettingsEnumerationsTest.moc"
