// The delivery pass of the coordinator.
#include "Analytics/DeviceAnalyticsCoordinator.h"

#include <QCoro/QCoroSignal>

// A missing or already destroyed token counts as not cancelled.
bool DeviceAnalyticsCoordinator::cancelled(const QPointer<AIRequestCancellation>& cancellation) const {
    return cancellation && cancellation->isCancelled();
}

// True means that the newest commit is in the file: with revision 7 and durableRevision 6 the
// answer is false. The loop tests again after each signal because another commit may have started
// a new write by then.
QCoro::Task<bool> DeviceAnalyticsCoordinator::waitUntilDurable() {
    QPointer<DeviceAnalyticsCoordinator> self(this);
    while (self && self->writing) {
        co_await qCoro(self.data(), &DeviceAnalyticsCoordinator::writeLoopEnded);
    }
    co_return self && self->m_storageHealthy && self->durableRevision == self->revision;
}

// Each stage waits for durable state before the next one sends, so no request rests on a change
// that is still unsaved.
QCoro::Task<> DeviceAnalyticsCoordinator::pump(QString day, QPointer<AIRequestCancellation> cancellation) {
    if (pumping) {
        co_return;
    }
    pumping = true;
    QPointer<DeviceAnalyticsCoordinator> self(this);
    // Holds the guarded pointer, so it can run on exits where the coordinator is already gone.
    const auto end = [self] {
        if (self) {
            self->pumping = false;
        }
    };
    // Only a declined state is retried here. After a failed save under another choice the wait
    // below returns false and the pass ends.
    if (!m_storageHealthy && m_state.choice == State::Choice::declined) {
        // Writes the barrier again and retries the file.
        commit(m_state);
    }
    // The order matters: self is tested after each suspension and before the next member call.
    if (!co_await waitUntilDurable() || !self || !co_await sendWithdrawals(cancellation) || !self) {
        end();
        co_return;
    }
    // Read again here because the user may have withdrawn while the earlier requests were under
    // way.
    if (!m_state.isEnabled() || !m_state.identifier) {
        end();
        co_return;
    }
    const QString passIdentifier = *m_state.identifier;
    const bool firstPending =
        m_state.pendingEvents &&
        std::any_of(m_state.pendingEvents->cbegin(), m_state.pendingEvents->cend(),
                    [](const State::QueuedEvent& event) { return event.name == QLatin1String("app_first_observed"); });
    // Queued before sendEvents takes its snapshot, so it goes out in this same pass. If it is
    // rejected it stays queued, and firstPending prevents a second one.
    if (!m_state.firstDelivered && !firstPending && queueGate()) {
        append(makeEvent(QStringLiteral("app_first_observed"), day));
    }
    if (!co_await waitUntilDurable() || !self) {
        end();
        co_return;
    }
    co_await sendEvents(passIdentifier, cancellation);
    end();
}

// True does not mean that every withdrawal was accepted: a rejected one stays pending for a later
// pass and the rest are still tried. False stops the whole pass.
QCoro::Task<bool> DeviceAnalyticsCoordinator::sendWithdrawals(QPointer<AIRequestCancellation> cancellation) {
    QPointer<DeviceAnalyticsCoordinator> self(this);
    // A copy, since each acknowledgement replaces m_state while the loop runs.
    const QList<State::Withdrawal> snapshot = m_state.pendingWithdrawals;
    for (const State::Withdrawal& withdrawal : snapshot) {
        if (cancelled(cancellation)) {
            co_return false;
        }
        AnalyticsRequest request = DeviceAnalyticsRequests::withdrawal(withdrawal, endpoints.privacyServiceHost);
        const bool accepted = co_await services.send(std::move(request), cancellation);
        if (!self) {
            co_return false;
        }
        if (!accepted) {
            continue;
        }
        if (!m_storageHealthy) {
            co_return false;
        }
        // Copied after the answer arrives, so commits made during the request are kept.
        State next = m_state;
        next.acknowledgeWithdrawal(withdrawal.requestID);
        commit(std::move(next));
        if (!co_await waitUntilDurable() || !self) {
            co_return false;
        }
    }
    co_return true;
}

// Works on a snapshot, so events queued during the pass wait for the next one. An event leaves the
// queue only after acceptance; if the run ends in between, it is sent again with the same id.
QCoro::Task<> DeviceAnalyticsCoordinator::sendEvents(QString passIdentifier,
                                                     QPointer<AIRequestCancellation> cancellation) {
    QPointer<DeviceAnalyticsCoordinator> self(this);
    const QList<State::QueuedEvent> snapshot = m_state.pendingEvents.value_or(QList<State::QueuedEvent>());
    // Reads members through this, so it may be called only after self has been tested.
    const auto sameIdentifier = [&] { return m_storageHealthy && m_state.identifier == passIdentifier; };
    for (const State::QueuedEvent& event : snapshot) {
        if (!co_await waitUntilDurable() || !self || cancelled(cancellation) || !sameIdentifier()) {
            co_return;
        }
        AnalyticsRequest request =
            DeviceAnalyticsRequests::capture(event, passIdentifier, endpoints.projectKey, endpoints.captureHost);
        const bool accepted = co_await services.send(std::move(request), cancellation);
        if (!self) {
            co_return;
        }
        if (!accepted) {
            continue;
        }
        // After a withdrawal during the request, this answer belongs to the old identifier and
        // must not mark anything as delivered for the new state.
        if (!sameIdentifier()) {
            co_return;
        }
        State next = m_state;
        if (next.pendingEvents) {
            next.pendingEvents->removeIf([&](const State::QueuedEvent& queued) { return queued.id == event.id; });
        }
        if (event.name == QLatin1String("app_first_observed")) {
            next.firstDelivered = true;
        }
        // Moves forward only: an older day delivered late does not lower the mark that recordUsage
        // compares against.
        if (event.name == QLatin1String("app_active_day") &&
            (!next.lastDeliveredDay || *next.lastDeliveredDay < event.day)) {
            next.lastDeliveredDay = event.day;
        }
        commit(std::move(next));
        if (!co_await waitUntilDurable() || !self) {
            co_return;
        }
    }
}
