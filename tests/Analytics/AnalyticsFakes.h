/*
 * Supplies the coordinator's services from memory, so tests need no disk, network or real clock.
 * The callbacks share one Record through a shared pointer: the test sets outcomes and time in it
 * before or during a run, and reads back what was written and sent. Copies of the struct share
 * that Record too.
 */
#pragma once

#include "Analytics/DeviceAnalyticsCoordinator.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QQueue>
#include <memory>

// The coordinator's outside world, recorded: writes that succeed or fail on demand, a barrier, a
// server that answers from a script, and a clock the test moves.
struct AnalyticsFakes {
    struct Record {
        QList<DeviceAnalyticsState> written;
        bool writesSucceed = true;
        // A write takes this long; zero completes it at once.
        std::chrono::milliseconds writeDelay{0};
        std::optional<QByteArray> barrier;
        bool clearSucceeds = true;
        QList<AnalyticsRequest> sent;
        QQueue<bool> answers;
        TimePoint now{760'000'000};
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();

    DeviceAnalyticsCoordinator::Services services() const {
        DeviceAnalyticsCoordinator::Services services;
        // The captured pointer lives in the lambda object, not in the coroutine frame, so the
        // services must stay alive until a delayed write has finished.
        services.persist = [record = record](DeviceAnalyticsState state) -> QCoro::Task<bool> {
            if (record->writeDelay.count() > 0) {
                co_await QCoro::sleepFor(record->writeDelay);
            }
            // Read after the delay, so a test can still decide the outcome while a write is under
            // way. A failed write records nothing.
            if (record->writesSucceed) {
                record->written.append(state);
            }
            co_return record->writesSucceed;
        };
        services.persistDenial = [record = record](const QByteArray& data) {
            record->barrier = data;
            return true;
        };
        services.clearDenial = [record = record] {
            if (record->clearSucceeds) {
                record->barrier.reset();
            }
            return record->clearSucceeds;
        };
        services.send = [record = record](AnalyticsRequest request,
                                          QPointer<AIRequestCancellation>) -> QCoro::Task<bool> {
            record->sent.append(request);
            // Makes the send really suspend, which lets a test act in the middle of a pass. The
            // request is already recorded by then.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // Answers are used up in sending order, and once the script is empty requests are
            // accepted.
            co_return record->answers.isEmpty() ? true : record->answers.dequeue();
        };
        services.now = [record = record] { return record->now; };
        return services;
    }

    static QJsonObject body(const AnalyticsRequest& request) { return QJsonDocument::fromJson(request.body).object(); }
    QStringList sentEvents() const {
        QStringList names;
        for (const AnalyticsRequest& request : record->sent) {
            const QJsonObject json = body(request);
            // A body without an event key is taken to be a withdrawal.
            names.append(json.contains(QStringLiteral("event")) ? json.value(QStringLiteral("event")).toString()
                                                                : QStringLiteral("withdrawal"));
        }
        return names;
    }
};

inline AnalyticsEndpoints testEndpoints() {
    return {QStringLiteral("capture.test"), QStringLiteral("phc_0123456789012345678901234567890123456789abcd"),
            QStringLiteral("privacy.test")};
}
