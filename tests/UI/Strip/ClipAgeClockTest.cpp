#include "ClipAgeClock.h"
#include "ClipCardModel.h"
#include "TestRegistry.h"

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

    // The newest card said "Just now" long after it was copied.
    void cardAgeFollowsTheClockWhileActive() {
        ClipAgeClock& clock = ClipAgeClock::shared();
        clock.setClock(runningFrom(start));
        ClipCardModel card;
        card.setItem(textClip(ago(4.9)));
        clock.setActive(true);
        QCOMPARE(card.ageText(), QStringLiteral("Just now"));
        QSignalSpy ages(&card, &ClipCardModel::ageChanged);

        // Each step of the clock, and nothing else, moves the text on.
        QTRY_COMPARE_WITH_TIMEOUT(ages.count(), 1, 2000);
        QCOMPARE(card.ageText(), QStringLiteral("5s ago"));
        QTRY_COMPARE_WITH_TIMEOUT(ages.count(), 2, 2000);
        QCOMPARE(card.ageText(), QStringLiteral("6s ago"));
    }

    // The step lands when the earliest watched text changes, not on a fixed beat.
    void nextStepIsTheEarliestTextChange_data() {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<int>("expected");
        QTest::newRow("one just now") << QList<double>{3.0} << 2000;
        QTest::newRow("minutes and seconds") << QList<double>{94.0, 30.5} << 500;
        QTest::newRow("minutes only") << QList<double>{94.0, 3590.0} << 10000;
        QTest::newRow("a week old") << QList<double>{700000.0} << -1;
    }

    void nextStepIsTheEarliestTextChange() {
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
        clock.watch(&old, [] { return std::optional(ago(90)); });
        QVERIFY(*clock.pendingMilliseconds() <= 4000);
        young.reset();
        QVERIFY(*clock.pendingMilliseconds() > 4000);
    }

    // A timer that fires a little early still shows the text of the step it was set for.
    void stepIsNeverSeenEarly() {
        auto offset = std::make_shared<double>(0);
        ClipAgeClock clock([offset] { return TimePoint{start.secondsSinceReferenceDate + *offset}; });
        QObject owner;
        clock.watch(&owner, [] { return std::optional(ago(4.5)); });
        clock.setActive(true);
        QSignalSpy steps(&clock, &ClipAgeClock::nowChanged);
        *offset = 0.498;
        QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 1, 2000);
        QCOMPARE(clock.now(), TimePoint{start.secondsSinceReferenceDate + 0.5});
        // Set back by more than a second: the clock is believed.
        *offset = -5;
        QCOMPARE(clock.now(), TimePoint{start.secondsSinceReferenceDate - 5});
    }
};

QUILLFEN_TEST(ClipAgeClockTest)
#include "ClipAgeClockTest.moc"
