#pragma once

#include "Analytics/DeviceAnalyticsCoordinator.h"
#include "Analytics/DeviceAnalyticsStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AIHttpSession;
class QJSEngine;
class QQmlEngine;
class UserDefaults;

// Product analytics for the rest of the program: the user's choice, usage flows, searches, daily
// activity and diagnostics, with delivery one request at a time and a retry every minute once
// started. Main thread only. Without a capture host the build has no analytics at all: it stays
// off, records nothing and writes no state file.
class DeviceAnalytics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Analytics is on: the state is enabled and its storage healthy.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool storageFailed READ storageFailed NOTIFY storageFailedChanged)
    Q_PROPERTY(bool withdrawalPending READ withdrawalPending NOTIFY withdrawalPendingChanged)
    // Empty when no withdrawal has been accepted yet.
    Q_PROPERTY(QString receiptID READ receiptID NOTIFY receiptIDChanged)
    // The identifier events are sent under; empty when there is none.
    Q_PROPERTY(QString identifier READ identifier NOTIFY identifierChanged)
    // A capture host is configured; without one the switch cannot be turned on.
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    static inline const QString testVariable = QStringLiteral("QUILLFEN_ANALYTICS_TEST");

    struct Options {
        // The state file; without one the data folder's.
        QString storageURL;
        AnalyticsEndpoints endpoints;
        // Replaces the HTTP sender.
        DeviceAnalyticsCoordinator::Send send;
        std::function<TimePoint()> now;
        std::chrono::milliseconds retryInterval{60'000};
        std::chrono::milliseconds searchDelay{350};
        // Defaults of the run's own, in place of those given: the withdrawal barrier and the legacy
        // state are then read and written there alone.
        std::shared_ptr<UserDefaults> ownDefaults;
        // Told where a stored state that did not decode is kept; without it the user is told in a window.
        StateKeptAside keptAside;
    };

    DeviceAnalytics(UserDefaults& defaults, Options options, QObject* parent = nullptr);
    ~DeviceAnalytics() override;

    static DeviceAnalytics& shared();
    static void setShared(std::unique_ptr<DeviceAnalytics> replacement);
    // Waits for the state file writes under way, if the shared instance exists: the program ends
    // without running static destructors.
    static void finishWrites();
    static DeviceAnalytics* create(QQmlEngine*, QJSEngine*);
    // The analytics of a run over its user defaults and the data folder's state file. The
    // demonstration keeps its state in its own folder and its barrier in memory, so that it never
    // reads or changes the choice of the real run.
    static std::unique_ptr<DeviceAnalytics> forRun(UserDefaults& defaults, Options options, bool demo);

    bool enabled() const { return m_enabled; }
    bool storageFailed() const { return m_storageFailed; }
    bool withdrawalPending() const { return m_withdrawalPending; }
    QString receiptID() const { return m_receiptID; }
    QString identifier() const { return m_identifier; }
    bool available() const { return m_available; }
    const DeviceAnalyticsCoordinator& coordinator() const { return *m_coordinator; }
    bool isStarted() const { return retryTimer.isActive(); }
    bool isDelivering() const { return delivering; }

    // At launch: switches an undecided user on, delivers, and retries every minute from then on.
    void start();
    // The user's switch. Off withdraws the identifier used so far.
    Q_INVOKABLE void setEnabled(bool on);
    // The bar's search text changed; reported once typing pauses.
    void recordSearch(bool nonempty);
    std::optional<QString> begin(const QString& flow);
    void finish(const QString& flow, const std::optional<QString>& operationID, const QString& result);
    void recordUsage();
    void recordDiagnostic(DiagnosticArea area, DiagnosticCode code);
    // A run that must send nothing (the demonstration): requests fail without any I/O.
    void setSendingDisabled(bool disabled) { sendingDisabled = disabled; }

    static QString utcDay(const QDateTime& moment);

Q_SIGNALS:
    void enabledChanged();
    void storageFailedChanged();
    void withdrawalPendingChanged();
    void receiptIDChanged();
    void identifierChanged();

private:
    QString today() const;
    // Writes through the writer; a state that could not be loaded stays reported until one is written.
    QCoro::Task<bool> persist(DeviceAnalyticsState state);
    void refresh();
    void scheduleDelivery();
    static QCoro::Task<> deliver(QPointer<DeviceAnalytics> self, QPointer<AIRequestCancellation> cancellation);
    QCoro::Task<bool> sendOverHttp(AnalyticsRequest request, QPointer<AIRequestCancellation> cancellation);
    void searchPaused();

    std::shared_ptr<UserDefaults> ownDefaults;
    DeviceAnalyticsFileStore fileStore;
    std::unique_ptr<DeviceAnalyticsWriter> writer;
    AnalyticsEndpoints endpoints;
    std::function<TimePoint()> now;
    std::unique_ptr<AIHttpSession> session;
    std::unique_ptr<DeviceAnalyticsCoordinator> m_coordinator;
    bool delivering = false;
    QPointer<AIRequestCancellation> deliveryCancellation;
    quint64 deliveryRevision = 0;
    QTimer retryTimer;
    QTimer searchTimer;
    std::optional<QString> searchIdentifier;
    bool sendingDisabled = false;
    // The stored state could not be read: collection stays paused until a state has been written.
    bool loadFailed = false;

    const bool m_available;
    bool m_enabled = false;
    bool m_storageFailed = false;
    bool m_withdrawalPending = false;
    QString m_receiptID;
    QString m_identifier;
};
