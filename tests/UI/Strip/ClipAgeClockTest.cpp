#include "UI/Strip/ClipAgeClock.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipCardModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

ClipItem textClip(TimePoint createdAt) {
    ClipItem item;
    item.type = ClipType::text;
    item.text = QStringLiteral("hello");
    item.createdAt = createdAt;
    return item;
}

// A clock that runs in real time from `start`, so the clock's own timer drives it.
ClipAgeClock::Clock runningFrom(TimePoint start) {
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    return [start, elapsed] { return TimePoint{start.secondsSinceReferenceDate + elapsed->nsecsElapsed() / 1e9}; };
}

const TimePoint start{800000000.0};
// A whole minute since the reference date.
const TimePoint minute{800000040.0};

TimePoint ago(double seconds) {
    return TimePoint{start.secondsSinceReferenceDate - seconds};
}

} // namespace

// Cards' ages follow the clock while the bar is up, and cost nothing while it is hidden.
class ClipAgeClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        ClipAgeClock::shared().setActive(false);
        ClipAgeClock::shared().setClock({});
    }

    // Cards' ages move on together, on the minute, and only a card whose text reads differently
    // announces it: the seconds of one card no longer redraw the bar every second.
    void cardsStepTogetherOnTheMinute() {
        ClipAgeClock& clock = ClipAgeClock::shared();
        clock.setClock(runningFrom(TimePoint{minute.secondsSinceReferenceDate - 0.3}));
        ClipCardModel young;
        young.setItem(textClip(TimePoint{minute.secondsSinceReferenceDate - 5.2}));
        ClipCardModel old;
        old.setItem(textClip(TimePoint{minute.secondsSinceReferenceDate - 2 * 86400 - 600}));
        clock.setActive(true);
        QCOMPARE(young.ageText(), QStringLiteral("Just now"));
        QCOMPARE(old.ageText(), QStringLiteral("2d ago"));
        QSignalSpy steps(&clock, &ClipAgeClock::nowChanged);
        QSignalSpy youngAges(&young, &ClipCardModel::ageChanged);
        QSignalSpy oldAges(&old, &ClipCardModel::ageChanged);

        QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 1, 3000);
        QCOMPARE(youngAges.count(), 1);
        QCOMPARE(young.ageText(), QStringLiteral("5s ago"));
        QCOMPARE(oldAges.count(), 0);
        // The next step is a minute on, not at the next second.
        QVERIFY(*clock.pendingMilliseconds() > 55000);
    }

    // The step lands on the next minute, and not at all when no watched text can change.
    void nextStepIsTheNextMinute_data() {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<int>("expected");
        // `start` is 20 s into its minute.
        QTest::newRow("one just now") << QList<double>{3.0} << 40000;
        QTest::newRow("minutes and seconds") << QList<double>{94.0, 30.5} << 40000;
        QTest::newRow("hours") << QList<double>{7200.0} << 40000;
        QTest::newRow("a week old") << QList<double>{700000.0} << -1;
    }

    void nextStepIsTheNextMinute() {
        QFETCH(QList<double>, ages);
        QFETCH(int, expected);
        ClipAgeClock clock([] { return start; });
        std::vector<std::unique_ptr<QObject>> owners;
        for (const double age : ages) {
            owners.push_back(std::make_unique<QObject>());
            clock.watch(owners.back().get(), [age] { return std::optional(ago(age)); });
        }
        QCOMPARE(clock.pendingMilliseconds(), std::nullopt);
        clock.setActive(true);
        const auto pending = clock.pendingMilliseconds();
        if (expected < 0) {
            QCOMPARE(pending, std::nullopt);
            return;
        }
        QVERIFY(pending);
        QVERIFY2(*pending <= expected && *pending > expected - 100, qPrintable(QString::number(*pending)));
    }

    void noTimerWhileHiddenAndFreshTextsOnShow() {
        QWindow bar;
        ClipAgeClock clock([] { return start; });
        clock.follow(&bar);
        QObject owner;
        clock.watch(&owner, [] { return std::optional(ago(1)); });
        QVERIFY(!clock.isActive());
        QCOMPARE(clock.pendingMilliseconds(), std::nullopt);

        QSignalSpy steps(&clock, &ClipAgeClock::nowChanged);
        bar.show();
        QVERIFY(clock.isActive());
        QCOMPARE(steps.count(), 1);
        QVERIFY(clock.pendingMilliseconds());

        bar.hide();
        QVERIFY(!clock.isActive());
        QCOMPARE(clock.pendingMilliseconds(), std::nullopt);
    }

    // A card that goes away is no longer waited for.
    void destroyedCardsAreForgotten() {
        ClipAgeClock clock([] { return start; });
        clock.setActive(true);
        auto young = std::make_unique<QObject>();
        QObject old;
        clock.watch(young.get(), [] { return std::optional(ago(1)); });
        clock.watch(&old, [] { return std::optional(ago(700000)); });
        QVERIFY(clock.pendingMilliseconds());
        young.reset();
        QCOMPARE(clock.pendingMilliseconds(), std::nullopt);
    }

    // A timer that fires a little early still shows the text of the step it was set for.
    void stepIsNeverSeenEarly() {
        auto offset = std::make_shared<double>(0);
        const double from = minute.secondsSinceReferenceDate - 0.5;
        ClipAgeClock clock([offset, from] { return TimePoint{from + *offset}; });
        QObject owner;
        clock.watch(&owner, [] { return std::optional(ago(4.5)); });
        clock.setActive(true);
        QSignalSpy steps(&clock, &ClipAgeClock::nowChanged);
        *offset = 0.498;
        QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 1, 2000);
        QCOMPARE(clock.now(), minute);
        // The next step is the next minute's, not the same boundary again a moment later.
        QVERIFY(clock.pendingMilliseconds().value_or(0) > 59000);
        // Set back by more than a second: the clock is believed from the next showing on.
        *offset = -5;
        QCOMPARE(clock.now(), minute);
        clock.setActive(false);
        clock.setActive(true);
        QCOMPARE(clock.now(), TimePoint{from - 5});
    }

    // Between two steps every card reads its age from one moment, whenever it is drawn: a card
    // redrawn (hovered, selected) or built (scrolled into view) later never reads older than an
    // older clip's card drawn before it.
    void cardsReadOneMoment_data() {
        QTest::addColumn<QString>("redraw");
        QTest::newRow("hovered") << "hover";
        QTest::newRow("selected") << "select";
        QTest::newRow("built later") << "build";
    }

    void cardsReadOneMoment() {
        QFETCH(QString, redraw);
        auto offset = std::make_shared<double>(0);
        ClipAgeClock& clock = ClipAgeClock::shared();
        // 20 s into its minute: the next step is 40 s away.
        clock.setClock([offset] { return TimePoint{start.secondsSinceReferenceDate + *offset}; });
        const auto shownBy = [](ClipCardModel& card, QString& shown) {
            shown = card.ageText();
            QObject::connect(&card, &ClipCardModel::ageChanged, &card, [&card, &shown] { shown = card.ageText(); });
        };
        ClipCardModel older;
        QString olderShows;
        shownBy(older, olderShows);
        older.setItem(textClip(ago(20)));
        auto newer = std::make_unique<ClipCardModel>();
        QString newerShows;
        shownBy(*newer, newerShows);
        newer->setItem(textClip(ago(15)));
        clock.setActive(true);
        QCOMPARE(olderShows, QStringLiteral("20s ago"));
        QCOMPARE(newerShows, QStringLiteral("15s ago"));

        *offset = 11;
        if (redraw == QLatin1String("hover")) {
            newer->setHovering(true);
        } else if (redraw == QLatin1String("select")) {
            newer->setSelected(true);
        } else {
            newer = std::make_unique<ClipCardModel>();
            shownBy(*newer, newerShows);
            newer->setItem(textClip(ago(15)));
        }
        QCOMPARE(newerShows, QStringLiteral("15s ago"));
        QCOMPARE(olderShows, QStringLiteral("20s ago"));
        QCOMPARE(older.ageText(), QStringLiteral("20s ago"));
        QVERIFY(clock.pendingMilliseconds());
    }

    // A card that can count again after the clock stood still counts from the present, not from
    // when the bar was shown.
    void aChangingCardWakesAStillClock() {
        auto offset = std::make_shared<double>(0);
        ClipAgeClock clock([offset] { return TimePoint{start.secondsSinceReferenceDate + *offset}; });
        QObject old;
        clock.watch(&old, [] { return std::optional(ago(700000)); });
        clock.setActive(true);
        QCOMPARE(clock.pendingMilliseconds(), std::nullopt);
        *offset = 3600;
        QSignalSpy steps(&clock, &ClipAgeClock::nowChanged);
        QObject fresh;
        clock.watch(&fresh,
                    [offset] { return std::optional(TimePoint{start.secondsSinceReferenceDate + *offset - 30}); });
        QCOMPARE(steps.count(), 1);
        QCOMPARE(clock.now(), TimePoint{start.secondsSinceReferenceDate + 3600});
        QVERIFY(clock.pendingMilliseconds());
    }
};

QUILLFEN_TEST(ClipAgeClockTest)
#include "ClipAgeClockTest.moc"
