/*
 * Drives the analytics coordinator through consent, queueing, throttling, failing storage and
 * delivery against recorded services. begin, finish, recordUsage and recordDiagnostic tell by
 * their result whether an event was accepted, and changes to the state are handed to the persist
 * service. A pump then sends pending withdrawals first and queued events after them, and takes out
 * of the state what the server accepted. Consent governs all of this: a withdrawal empties the
 * queue, and a failed write stops events from being sent.
 */
#include "Analytics/AnalyticsFakes.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

using State = DeviceAnalyticsState;
const QString day = QStringLiteral("2025-03-01");

// Starts with consent already given, so tests of the queue need not go through the consent calls
// first.
State enabledState(const QString& identifier = QStringLiteral("id-1")) {
    State state;
    state.choice = State::Choice::betaEnabled;
    state.identifier = identifier;
    return state;
}

// The state is taken by value, so a test's own copy stays as it was and can be altered for a
// second coordinator. Both coordinators then share the same record.
std::unique_ptr<DeviceAnalyticsCoordinator> make(const AnalyticsFakes& fakes, State state = enabledState()) {
    return std::make_unique<DeviceAnalyticsCoordinator>(std::move(state), testEndpoints(), State::Metadata{}, false,
                                                        fakes.services());
}

// Runs the event loop until the pass is over, so its results can be checked on the next line.
void pump(DeviceAnalyticsCoordinator& coordinator) {
    QCoro::waitFor(coordinator.pump(day));
}

} // namespace

class DeviceAnalyticsCoordinatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flowNamesAndLimits() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        QVERIFY(coordinator->begin(QStringLiteral("search"), day));
        // Flow names are case-sensitive, and a refused name adds no event: the count below is
        // still 1.
        QVERIFY(!coordinator->begin(QStringLiteral("Search"), day));
        QVERIFY(!coordinator->begin(QString(), day));
        QCOMPARE(coordinator->state().pendingEventCount(), 1);
        // Starts at 1 because the search flow is already open. Operations of different flows count
        // towards the same limit.
        for (int i = 1; i < DeviceAnalyticsCoordinator::maximumOpenOperations; ++i) {
            QVERIFY(coordinator->begin(QStringLiteral("paste"), day));
        }
        QVERIFY(!coordinator->begin(QStringLiteral("paste"), day));
    }

    void queueHoldsAtMostTwoHundred() {
        AnalyticsFakes fakes;
        State state = enabledState();
        // 199 queued events leave room for exactly one more.
        state.pendingEvents = QList<State::QueuedEvent>(199, State::QueuedEvent{});
        auto coordinator = make(fakes, state);
        QVERIFY(coordinator->recordUsage(day));
        // Another day is used so that the refusal can only come from the full queue, not from the
        // rule of one active day per day.
        QVERIFY(!coordinator->recordUsage(QStringLiteral("2025-03-02")));
        QCOMPARE(coordinator->state().pendingEventCount(), 200);
    }

    void finishNeedsTheMatchingFlow() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        const auto operation = coordinator->begin(QStringLiteral("paste"), day);
        // A wrong flow, an unknown result or a missing operation is refused without closing the
        // operation, which is why the correct call after them still succeeds. That call closes it,
        // so repeating it fails.
        QVERIFY(!coordinator->finish(QStringLiteral("ocr"), operation, QStringLiteral("success"), day));
        QVERIFY(!coordinator->finish(QStringLiteral("paste"), operation, QStringLiteral("timeout"), day));
        QVERIFY(!coordinator->finish(QStringLiteral("paste"), std::nullopt, QStringLiteral("success"), day));
        QVERIFY(coordinator->finish(QStringLiteral("paste"), operation, QStringLiteral("success"), day));
        QVERIFY(!coordinator->finish(QStringLiteral("paste"), operation, QStringLiteral("success"), day));
        const State::QueuedEvent& completed = coordinator->state().pendingEvents->last();
        QCOMPARE(completed.name, QStringLiteral("business_flow_completed"));
        QCOMPARE(completed.result, QStringLiteral("success"));
        // The completed event carries the id that begin returned, which ties it to its started
        // event.
        QCOMPARE(completed.operationID, operation);

        const auto open = coordinator->begin(QStringLiteral("ai"), day);
        // After a withdrawal, an operation begun earlier can no longer be finished.
        coordinator->withdraw(QStringLiteral("r"));
        QVERIFY(!coordinator->finish(QStringLiteral("ai"), open, QStringLiteral("success"), day));
    }

    void oneActiveDayPerDay() {
        AnalyticsFakes fakes;
        State state = enabledState();
        auto coordinator = make(fakes, state);
        QVERIFY(coordinator->recordUsage(day));
        QVERIFY(!coordinator->recordUsage(day));
        // The new coordinator has an empty queue, so here the refusal rests on the delivered day
        // alone. The day before it is refused too, and only a later one is accepted.
        state.lastDeliveredDay = day;
        coordinator = make(fakes, state);
        QVERIFY(!coordinator->recordUsage(day));
        QVERIFY(!coordinator->recordUsage(QStringLiteral("2025-02-28")));
        QVERIFY(coordinator->recordUsage(QStringLiteral("2025-03-02")));
    }

    void diagnosticsAreThrottled() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        const double noon = fakes.record->now.secondsSinceReferenceDate;
        QVERIFY(coordinator->recordDiagnostic(DiagnosticArea::ocr, DiagnosticCode::failed, day));
        // One second short of the interval: 299 is refused, while exactly 300 is accepted further
        // down.
        fakes.record->now.secondsSinceReferenceDate = noon + 299;
        QVERIFY(!coordinator->recordDiagnostic(DiagnosticArea::ocr, DiagnosticCode::failed, day));
        // Another area with the same code has its own interval, so it is not held back by the
        // first diagnostic.
        QVERIFY(coordinator->recordDiagnostic(DiagnosticArea::paste, DiagnosticCode::failed, day));
        fakes.record->now.secondsSinceReferenceDate = noon + 300;
        QVERIFY(coordinator->recordDiagnostic(DiagnosticArea::ocr, DiagnosticCode::failed, day));
        // A clock set back is too soon as well.
        fakes.record->now.secondsSinceReferenceDate = noon - 1000;
        QVERIFY(!coordinator->recordDiagnostic(DiagnosticArea::ocr, DiagnosticCode::failed, day));

        // Three diagnostics were accepted above: ocr, paste and ocr again.
        int queued = 3;
        for (int minute = 1; queued < 60; ++minute) {
            // Steps of 300 seconds keep the interval from refusing anything, so only the limit per
            // run can stop the count.
            fakes.record->now.secondsSinceReferenceDate = noon + 300.0 * minute + 1;
            queued += coordinator->recordDiagnostic(DiagnosticArea::ai, DiagnosticCode::server, day) ? 1 : 0;
            // Ends the loop if the limit keeps the count below 60, which would otherwise never be
            // reached.
            if (minute > 100) {
                break;
            }
        }
        QCOMPARE(queued, DeviceAnalyticsCoordinator::maximumDiagnosticsPerRun);
    }

    void consentTransitions() {
        AnalyticsFakes fakes;
        State undecided;
        undecided.identifier = QStringLiteral("kept");
        auto coordinator = make(fakes, undecided);
        // Turning on the default for an undecided user keeps an identifier that is already there.
        coordinator->enableBetaDefault();
        QCOMPARE(coordinator->state().choice, State::Choice::betaEnabled);
        QCOMPARE(coordinator->state().identifier, QStringLiteral("kept"));

        // Consent is already in force, so a further allow changes neither the choice nor the
        // identifier.
        coordinator->allow(QStringLiteral("new"));
        QCOMPARE(coordinator->state().choice, State::Choice::betaEnabled);
        QCOMPARE(coordinator->state().identifier, QStringLiteral("kept"));

        coordinator->recordUsage(day);
        coordinator->withdraw(QStringLiteral("r1"));
        // The second withdrawal adds nothing. The single entry pairs the first receipt with the
        // identifier used until then, which the server request will need after a new identifier is
        // in place.
        coordinator->withdraw(QStringLiteral("r2"));
        QCOMPARE(coordinator->state().choice, State::Choice::declined);
        QCOMPARE(coordinator->state().pendingEventCount(), 0);
        QCOMPARE(coordinator->state().pendingWithdrawals,
                 (QList<State::Withdrawal>{{QStringLiteral("r1"), QStringLiteral("kept")}}));
        // The withdrawal also writes a declined state to the barrier, separately from the normal
        // state write.
        QVERIFY(fakes.record->barrier);
        QCOMPARE(State::decode(*fakes.record->barrier)->choice, State::Choice::declined);
        // The default never overrides a declined choice; only an explicit allow does, and that
        // needs an identifier that is not empty.
        coordinator->enableBetaDefault();
        QCOMPARE(coordinator->state().choice, State::Choice::declined);

        coordinator->allow(QString());
        QCOMPARE(coordinator->state().choice, State::Choice::declined);
        coordinator->allow(QStringLiteral("fresh"));
        QCOMPARE(coordinator->state().choice, State::Choice::allowed);
        QCOMPARE(coordinator->state().identifier, QStringLiteral("fresh"));
        // The barrier goes once the renewed consent is in the file.
        QVERIFY(!fakes.record->barrier);
        // With no write delay the write completes inside allow, so it can be checked without
        // running the event loop.
        QCOMPARE(fakes.record->written.last().identifier, QStringLiteral("fresh"));
    }

    void failedWriteRollsBackButKeepsWithdrawal() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        coordinator->withdraw(QStringLiteral("r1"));
        fakes.record->writesSucceed = false;
        // The new consent could not be saved, so the choice falls back to declined and the pending
        // withdrawal is still there to be sent.
        coordinator->allow(QStringLiteral("again"));
        QVERIFY(!coordinator->storageHealthy());
        QCOMPARE(coordinator->state().choice, State::Choice::declined);
        QCOMPARE(coordinator->state().pendingWithdrawals.size(), 1);
        fakes.record->writesSucceed = true;
        // Writes would succeed again, but allow is still refused while the coordinator regards its
        // storage as unhealthy. A pass is what retries the write, as unhealthyStorage shows.
        coordinator->allow(QStringLiteral("later"));
        QCOMPARE(coordinator->state().choice, State::Choice::declined);
        QVERIFY(!coordinator->begin(QStringLiteral("paste"), day));
    }

    void commitsDuringAWriteCoalesce() {
        AnalyticsFakes fakes;
        fakes.record->writeDelay = std::chrono::milliseconds(20);
        auto coordinator = make(fakes);
        // Four changes give two writes: the first starts at once, and the three made during its 20
        // ms are saved together in the second.
        coordinator->recordUsage(day);
        coordinator->begin(QStringLiteral("paste"), day);
        coordinator->begin(QStringLiteral("ocr"), day);
        coordinator->begin(QStringLiteral("ai"), day);
        QTRY_COMPARE(fakes.record->written.size(), 2);
        // Waits for three more write delays, long enough for an unwanted third write to appear.
        QTest::qWait(60);
        QCOMPARE(fakes.record->written.size(), 2);
        QCOMPARE(fakes.record->written.last(), coordinator->state());
    }

    void passSendsWithdrawalsThenEvents() {
        AnalyticsFakes fakes;
        State state = enabledState(QStringLiteral("new-id"));
        state.pendingWithdrawals = {{QStringLiteral("r1"), QStringLiteral("old-a")},
                                    {QStringLiteral("r2"), QStringLiteral("old-b")}};
        auto coordinator = make(fakes, state);
        coordinator->begin(QStringLiteral("paste"), day);
        coordinator->begin(QStringLiteral("ocr"), day);
        // The queue now holds paste, ocr and the active day. The first-observed event is not
        // queued here; the pass adds it at the end.
        coordinator->recordUsage(day);
        // r1 refused, r2 accepted; the second event refused.
        fakes.record->answers = QQueue<bool>({false, true, true, false, true, true});
        pump(*coordinator);
        QCOMPARE(fakes.sentEvents(),
                 (QStringList{QStringLiteral("withdrawal"), QStringLiteral("withdrawal"),
                              QStringLiteral("business_flow_started"), QStringLiteral("business_flow_started"),
                              QStringLiteral("app_active_day"), QStringLiteral("app_first_observed")}));
        // A withdrawal goes out under the identifier it was made for, while events use the current
        // one.
        QCOMPARE(AnalyticsFakes::body(fakes.record->sent.at(0)).value(QStringLiteral("distinct_id")).toString(),
                 QStringLiteral("old-a"));
        QCOMPARE(AnalyticsFakes::body(fakes.record->sent.at(2)).value(QStringLiteral("distinct_id")).toString(),
                 QStringLiteral("new-id"));
        const State& after = coordinator->state();
        // Only an accepted withdrawal sets the receipt and leaves the list, so r2 is recorded and
        // r1 stays for the next pass.
        QCOMPARE(after.lastReceiptID, QStringLiteral("r2"));
        QCOMPARE(after.pendingWithdrawals.size(), 1);
        // The refused ocr event did not stop the pass: the active day after it was delivered, and
        // ocr alone is left.
        QCOMPARE(after.pendingEventCount(), 1);
        QCOMPARE(after.pendingEvents->first().flow, QStringLiteral("ocr"));
        QVERIFY(after.firstDelivered);
        QCOMPARE(after.lastDeliveredDay, day);
        QCOMPARE(fakes.record->written.last(), after);

        // The refused event goes first in the next pass, and no second first-observed event.
        fakes.record->sent.clear();
        pump(*coordinator);
        QCOMPARE(fakes.sentEvents(),
                 (QStringList{QStringLiteral("withdrawal"), QStringLiteral("business_flow_started")}));
        QCOMPARE(coordinator->state().pendingEventCount(), 0);
    }

    void olderDeliveredDayIsKept() {
        AnalyticsFakes fakes;
        State state = enabledState();
        // Keeps the pass from adding a first-observed event, so the old active day is the only
        // thing to send.
        state.firstDelivered = true;
        state.lastDeliveredDay = QStringLiteral("2025-03-02");
        State::QueuedEvent old;
        old.id = QStringLiteral("e");
        old.name = QStringLiteral("app_active_day");
        old.day = day;
        state.pendingEvents = QList<State::QueuedEvent>{old};
        auto coordinator = make(fakes, state);
        pump(*coordinator);
        // Delivering March 1 removes the event but does not move the last delivered day back from
        // March 2, which would let that day be counted twice.
        QCOMPARE(coordinator->state().lastDeliveredDay, QStringLiteral("2025-03-02"));
        QCOMPARE(coordinator->state().pendingEventCount(), 0);
    }

    void switchingOffDuringAPassStopsIt() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        coordinator->begin(QStringLiteral("paste"), day);
        coordinator->begin(QStringLiteral("ocr"), day);
        // A QCoro task starts running when it is created, so the pass is already under way here
        // and is held in order to be awaited later.
        QCoro::Task<> pass = coordinator->pump(day);
        // A second call while the pass runs does nothing.
        QCoro::waitFor(coordinator->pump(day));
        // The fake records a request before it suspends, so the withdrawal below comes while the
        // first event is still waiting for its answer.
        QTRY_COMPARE(fakes.record->sent.size(), 1);
        coordinator->withdraw(QStringLiteral("r"));
        QCoro::waitFor(std::move(pass));
        // The ocr event was never sent: the pass notices the withdrawal after the first answer and
        // ends. The withdrawal itself goes out only with the next pass.
        QCOMPARE(fakes.record->sent.size(), 1);
        QCOMPARE(coordinator->state().pendingEventCount(), 0);
        QVERIFY(!coordinator->isPumping());
        pump(*coordinator);
        QCOMPARE(fakes.sentEvents().last(), QStringLiteral("withdrawal"));
        QVERIFY(coordinator->state().pendingWithdrawals.isEmpty());
    }

    void unhealthyStorage() {
        AnalyticsFakes fakes;
        auto coordinator = make(fakes);
        fakes.record->writesSucceed = false;
        coordinator->recordUsage(day);
        QVERIFY(!coordinator->storageHealthy());
        // The usage event is not sent, because the state that holds it could not be saved.
        pump(*coordinator);
        QVERIFY(fakes.record->sent.isEmpty());

        // Declined: the pass writes again first and, once that works, sends the withdrawal.
        coordinator->withdraw(QStringLiteral("r"));
        QVERIFY(!coordinator->storageHealthy());
        fakes.record->writesSucceed = true;
        pump(*coordinator);
        // Only the withdrawal is sent; the usage event recorded earlier was dropped when consent
        // was withdrawn.
        QCOMPARE(fakes.sentEvents(), QStringList{QStringLiteral("withdrawal")});
        QVERIFY(coordinator->storageHealthy());
        QCOMPARE(coordinator->state().lastReceiptID, QStringLiteral("r"));
    }
};

QUILLFEN_TEST(DeviceAnalyticsCoordinatorTest)
#include "DeviceAnalyticsCoordinatorTest.moc"
