#pragma once

#include "AI/AIRequestCancellation.h"
#include "Analytics/DeviceAnalyticsRequests.h"
#include "Analytics/DeviceAnalyticsState.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// The one object that changes the analytics state: consent transitions, the bounded event queue,
// durable writes that keep the withdrawal barrier in step, and the delivery pass. Main thread only;
// commits take effect in memory at once and reach the file through one write loop.
class DeviceAnalyticsCoordinator : public QObject {
    Q_OBJECT
public:
    using State = DeviceAnalyticsState;
    using Persist = std::function<QCoro::Task<bool>(State)>;
    // True when the server accepted the request.
    using Send = std::function<QCoro::Task<bool>(AnalyticsRequest, QPointer<AIRequestCancellation>)>;

    struct Services {
        Persist persist;
        std::function<bool(const QByteArray&)> persistDenial;
        std::function<bool()> clearDenial;
        Send send;
        // Without a clock the system clock.
        std::function<TimePoint()> now;
    };

    static constexpr int maximumOpenOperations = 100;
    static constexpr int maximumPendingEvents = 200;
    static constexpr int maximumDiagnosticsPerRun = 50;
    static constexpr double diagnosticIntervalSeconds = 300;

    DeviceAnalyticsCoordinator(State state, AnalyticsEndpoints endpoints, State::Metadata metadata, bool isTest,
                               Services services, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    bool storageHealthy() const { return m_storageHealthy; }
    bool isPumping() const { return pumping; }
    const State::Metadata& metadata() const { return m_metadata; }

    // An undecided user starts switched on.
    void enableBetaDefault();
    // The user switches analytics on; an identifier already in use stays.
    void allow(const QString& identifier);
    // The user switches analytics off: a withdrawal for the old identifier, nothing else left to send.
    void withdraw(const QString& requestID);

    std::optional<QString> begin(const QString& flow, const QString& day);
    bool finish(const QString& flow, const std::optional<QString>& operationID, const QString& result,
                const QString& day);
    bool recordUsage(const QString& day);
    bool recordDiagnostic(DiagnosticArea area, DiagnosticCode code, const QString& day);

    // One delivery pass: pending withdrawals, then queued events, one request at a time. A call
    // during a pass returns at once.
    QCoro::Task<> pump(QString day, QPointer<AIRequestCancellation> cancellation = {});

Q_SIGNALS:
    void writeLoopEnded(bool durable);

private:
    bool queueGate() const;
    State::QueuedEvent makeEvent(const QString& name, const QString& day) const;
    void append(State::QueuedEvent event);
    void commit(State next);
    static QCoro::Task<> writePending(QPointer<DeviceAnalyticsCoordinator> self);
    void writeFailed();
    QCoro::Task<bool> waitUntilDurable();
    bool cancelled(const QPointer<AIRequestCancellation>& cancellation) const;
    QCoro::Task<bool> sendWithdrawals(QPointer<AIRequestCancellation> cancellation);
    QCoro::Task<> sendEvents(QString passIdentifier, QPointer<AIRequestCancellation> cancellation);

    State m_state;
    AnalyticsEndpoints endpoints;
    Services services;
    State durableState;
    qint64 revision = 0;
    qint64 durableRevision = 0;
    std::optional<State> pendingWrite;
    bool writing = false;
    bool denialNeedsClear = false;
    State::Metadata m_metadata;
    bool pumping = false;
    bool m_storageHealthy = true;
    QHash<QString, QString> operations;
    QHash<QString, TimePoint> diagnosticTimes;
    int diagnosticCount = 0;
};
