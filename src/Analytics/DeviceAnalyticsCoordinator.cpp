/*
 * Turns consent changes and recorded usage into edits of one in-memory state and saves that state
 * through a single write loop. An edit copies m_state, changes the copy and hands it to commit,
 * which makes it current at once, raises revision and leaves it in pendingWrite. writePending
 * saves the latest copy until none is left, so commits made during a save collapse into one
 * further write. A failed save closes the queue gate through m_storageHealthy, and only a later
 * successful save opens it again.
 */
#include "Analytics/DeviceAnalyticsCoordinator.h"

#include <QSet>

namespace {

const QSet<QString>& acceptedFlows() {
    static const QSet<QString> flows{QStringLiteral("clipboard"), QStringLiteral("search"), QStringLiteral("paste"),
                                     QStringLiteral("ocr"), QStringLiteral("ai")};
    return flows;
}

const QSet<QString>& acceptedResults() {
    static const QSet<QString> results{QStringLiteral("success"), QStringLiteral("failure"),
                                       QStringLiteral("cancelled")};
    return results;
}

} // namespace

// Members initialise in declaration order, so m_state copies the parameter before durableState
// moves from it; declaring durableState first would leave m_state with a moved-from value. Both
// start equal and both revisions start at 0, so the loaded state counts as already saved.
DeviceAnalyticsCoordinator::DeviceAnalyticsCoordinator(State state, AnalyticsEndpoints endpoints,
                                                       State::Metadata metadata, bool isTest, Services services,
                                                       QObject* parent)
    : QObject(parent), m_state(state), endpoints(std::move(endpoints)), services(std::move(services)),
      durableState(std::move(state)), m_metadata(std::move(metadata)) {
    // Either source can mark the run as a test, and neither can undo the other.
    m_metadata.isTest = m_metadata.isTest || isTest;
    // The parameter of the same name has been moved from, so the member must be reached through
    // this.
    if (!this->services.now) {
        this->services.now = [] { return TimePoint::now(); };
    }
}

// Acts on an undecided state only, so a stored choice, including a declined one, is never
// overridden at startup.
void DeviceAnalyticsCoordinator::enableBetaDefault() {
    if (!m_storageHealthy || m_state.choice != State::Choice::undecided) {
        return;
    }
    State next = m_state;
    // A new identifier starts without delivery history; an existing one keeps its own, so its
    // first event is not sent twice.
    if (!next.identifier) {
        next.identifier = State::makeIdentifier();
        next.firstDelivered = false;
        next.lastDeliveredDay.reset();
    }
    next.choice = State::Choice::betaEnabled;
    commit(std::move(next));
}

// With an identifier already present, or an empty argument, the choice and identifier stay as they
// are and the same state is saved again.
void DeviceAnalyticsCoordinator::allow(const QString& identifier) {
    if (!m_storageHealthy) {
        return;
    }
    State next = m_state;
    if (!identifier.isEmpty() && !next.identifier) {
        next.identifier = identifier;
        next.choice = State::Choice::allowed;
        next.firstDelivered = false;
        next.lastDeliveredDay.reset();
    }
    // Must be raised before commit, because the write loop reads it after the save to decide
    // whether the stored denial can go.
    denialNeedsClear = true;
    commit(std::move(next));
}

// Has no storage check, unlike allow: the switch to declined takes effect in memory even when the
// file cannot be written. Open operations are dropped, so a later finish for one of them returns
// false.
void DeviceAnalyticsCoordinator::withdraw(const QString& requestID) {
    // An earlier allow may still be saving; with the flag down, its completion cannot clear the
    // denial that this commit stores.
    denialNeedsClear = false;
    State next = m_state;
    next.queueWithdrawal(requestID);
    next.pendingEvents = QList<State::QueuedEvent>();
    operations.clear();
    m_state = next;
    commit(std::move(next));
}

// The limit refuses new events and drops none: with 199 pending one more fits, with 200 the gate
// is shut.
bool DeviceAnalyticsCoordinator::queueGate() const {
    return m_storageHealthy && m_state.isEnabled() && m_state.identifier &&
           m_state.pendingEventCount() < maximumPendingEvents;
}

// The metadata is copied into the event now, so an event delivered by a later run still reports
// the version that recorded it.
DeviceAnalyticsState::QueuedEvent DeviceAnalyticsCoordinator::makeEvent(const QString& name, const QString& day) const {
    State::QueuedEvent event;
    event.id = State::makeIdentifier();
    event.name = name;
    event.timestamp = services.now();
    event.day = day;
    event.metadata = m_metadata;
    return event;
}

// Checks no limit itself; callers pass queueGate first.
void DeviceAnalyticsCoordinator::append(State::QueuedEvent event) {
    State next = m_state;
    if (!next.pendingEvents) {
        next.pendingEvents = QList<State::QueuedEvent>();
    }
    next.pendingEvents->append(std::move(event));
    commit(std::move(next));
}

// The returned identifier is the ticket for finish. Open operations live in memory only, so one
// begun in an earlier run cannot be finished.
std::optional<QString> DeviceAnalyticsCoordinator::begin(const QString& flow, const QString& day) {
    if (!acceptedFlows().contains(flow) || operations.size() >= maximumOpenOperations) {
        return std::nullopt;
    }
    const QString operationID = State::makeIdentifier();
    if (!queueGate()) {
        return std::nullopt;
    }
    State::QueuedEvent event = makeEvent(QStringLiteral("business_flow_started"), day);
    event.flow = flow;
    event.operationID = operationID;
    append(std::move(event));
    operations.insert(operationID, flow);
    return operationID;
}

bool DeviceAnalyticsCoordinator::finish(const QString& flow, const std::optional<QString>& operationID,
                                        const QString& result, const QString& day) {
    // value() gives an empty string for an unknown identifier, which would equal an empty flow;
    // contains() rules that case out.
    if (!operationID || operations.value(*operationID) != flow || !operations.contains(*operationID) ||
        !acceptedResults().contains(result)) {
        return false;
    }
    // Closed before the gate is asked, so an operation ends once even if its event cannot be
    // queued. A wrong flow or result returns earlier and leaves it open.
    operations.remove(*operationID);
    if (!queueGate()) {
        return false;
    }
    State::QueuedEvent event = makeEvent(QStringLiteral("business_flow_completed"), day);
    event.flow = flow;
    event.operationID = operationID;
    event.result = result;
    append(std::move(event));
    return true;
}

// Days are compared as text, so they must come in a form that sorts by date, year first and
// zero-padded. A day before the last delivered one is refused as well.
bool DeviceAnalyticsCoordinator::recordUsage(const QString& day) {
    if (m_state.lastDeliveredDay && *m_state.lastDeliveredDay >= day) {
        return false;
    }
    // Covers a day that is queued but not yet delivered; without this scan each call until
    // delivery would add another event.
    if (m_state.pendingEvents) {
        for (const State::QueuedEvent& event : *m_state.pendingEvents) {
            if (event.name == QLatin1String("app_active_day") && event.day == day) {
                return false;
            }
        }
    }
    if (!queueGate()) {
        return false;
    }
    append(makeEvent(QStringLiteral("app_active_day"), day));
    return true;
}

bool DeviceAnalyticsCoordinator::recordDiagnostic(DiagnosticArea area, DiagnosticCode code, const QString& day) {
    const QString key = Diagnostics::rawValue(area) + QLatin1Char(':') + Diagnostics::rawValue(code);
    const TimePoint time = services.now();
    if (diagnosticCount >= maximumDiagnosticsPerRun) {
        return false;
    }
    if (const auto last = diagnosticTimes.constFind(key); last != diagnosticTimes.cend()) {
        // For one area and code, an event recorded at second 1000 blocks another at 1299 and
        // admits one at 1300.
        const double elapsed = time.secondsSinceReferenceDate - last->secondsSinceReferenceDate;
        // A clock set back counts as too soon.
        if (elapsed < diagnosticIntervalSeconds) {
            return false;
        }
    }
    if (!queueGate()) {
        return false;
    }
    State::QueuedEvent event = makeEvent(QStringLiteral("app_diagnostic"), day);
    event.diagnostic = AppDiagnostic{area, code};
    append(std::move(event));
    // Time and count change only for a queued event, so refused calls neither extend the interval
    // nor use up the run's allowance.
    diagnosticTimes.insert(key, time);
    ++diagnosticCount;
    return true;
}

void DeviceAnalyticsCoordinator::commit(State next) {
    if (next.choice == State::Choice::declined && services.persistDenial) {
        // Written before the file: a crash after switching off still starts the next run off.
        services.persistDenial(next.encode());
    }
    m_state = next;
    // Raised before the loop starts, since writePending pairs the copy it saves with this number.
    ++revision;
    pendingWrite = std::move(next);
    // A running loop picks up pendingWrite by itself. If revisions 5, 6 and 7 arrive while 4 is
    // being saved, the next save writes 7 alone.
    if (!writing) {
        writing = true;
        writePending(QPointer<DeviceAnalyticsCoordinator>(this));
    }
}

// Discards a waiting copy too, so nothing is written until a new commit. The writing flag falls
// before the signal because waitUntilDurable tests it on waking.
void DeviceAnalyticsCoordinator::writeFailed() {
    pendingWrite.reset();
    operations.clear();
    m_storageHealthy = false;
    writing = false;
    Q_EMIT writeLoopEnded(false);
}

// Static with a guarded pointer, because the coordinator may be destroyed while a save is
// suspended; self is tested again before any member is used.
QCoro::Task<> DeviceAnalyticsCoordinator::writePending(QPointer<DeviceAnalyticsCoordinator> self) {
    while (self && self->pendingWrite) {
        const State written = *self->pendingWrite;
        const qint64 writtenRevision = self->revision;
        // Emptied before suspending, so a value found here afterwards is a commit made during the
        // save.
        self->pendingWrite.reset();
        const bool saved = co_await self->services.persist(written);
        if (!self) {
            co_return;
        }
        if (!saved) {
            // A declined choice stays in memory although the file lacks it, which lets pump retry
            // it. Other choices fall back to the last saved state.
            if (self->m_state.choice != State::Choice::declined) {
                // Back to what the file holds, without losing a withdrawal that waits.
                State restored = self->durableState;
                restored.retainWithdrawals(self->m_state.pendingWithdrawals);
                self->m_state = restored;
            }
            self->writeFailed();
            co_return;
        }
        self->durableState = written;
        self->durableRevision = writtenRevision;
        // The user may have withdrawn during the save, so the denial is cleared only while memory
        // and file are both enabled for the same identifier.
        if (self->denialNeedsClear && written.isEnabled() && self->m_state.isEnabled() &&
            self->m_state.identifier == written.identifier) {
            if (!self->services.clearDenial || !self->services.clearDenial()) {
                self->writeFailed();
                co_return;
            }
            self->denialNeedsClear = false;
        }
        self->m_storageHealthy = true;
    }
    if (self) {
        self->writing = false;
        Q_EMIT self->writeLoopEnded(true);
    }
}
