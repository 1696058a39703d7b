/*
 * Passes the program's usage reports to a coordinator that holds the analytics state, and mirrors
 * that state into the QML properties. A report changes the coordinator first, refresh() then
 * copies the outcome into the cached fields, and scheduleDelivery() starts a pump when something
 * was queued. One pump runs at a time; requests made meanwhile raise deliveryRevision and lead to
 * another pass. States are saved through persist(), and requests leave through sendOverHttp()
 * unless the options supply a sender. Periodic retries begin with start().
 */
#include "Analytics/DeviceAnalytics.h"

#include "AI/AIHttpSession.h"
#include "Language/Localization.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Util/DataFolders.h"
#include "Util/FileNotice.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QJSEngine>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimeZone>

namespace {

// Returns the slot itself, so shared(), setShared() and finishWrites() all work on the same
// pointer, which stays null until one of the first two fills it.
std::unique_ptr<DeviceAnalytics>& sharedInstance() {
    static std::unique_ptr<DeviceAnalytics> instance;
    return instance;
}

void tellKeptAside(const QString& what, const std::optional<QString>& copy) {
    FileNotice::tellUndecodable(what, copy,
                                localized(QStringLiteral("Quillfen could not read your earlier analytics choice.")),
                                localized(QStringLiteral("Analytics stays off. A request it may hold to delete data "
                                                         "sent earlier has not been sent.")));
}

} // namespace

DeviceAnalytics& DeviceAnalytics::shared() {
    auto& instance = sharedInstance();
    // Built on first use, so an instance given to setShared() beforehand is returned as it is and
    // the platform services are not consulted here.
    if (!instance) {
        Platform::Services& platform = Platform::services();
        Options options;
        options.endpoints = AnalyticsEndpoints::from(*platform.infoDictionary);
        instance = forRun(*platform.userDefaults, std::move(options), DataFolders::isDemoMode());
    }
    return *instance;
}

std::unique_ptr<DeviceAnalytics> DeviceAnalytics::forRun(UserDefaults& defaults, Options options, bool demo) {
    if (options.storageURL.isEmpty()) {
        options.storageURL = QDir(DataFolders::localBase(demo)).filePath(DeviceAnalyticsFileStore::fileName);
    }
    if (demo) {
        // The constructor prefers ownDefaults to the defaults passed along with it, which keeps
        // the demonstration away from the real ones.
        options.ownDefaults = UserDefaults::makeInMemory();
    }
    return std::make_unique<DeviceAnalytics>(defaults, std::move(options));
}

void DeviceAnalytics::finishWrites() {
    // Reads the slot directly: calling shared() here would build an instance just to finish writes
    // it never started.
    if (const auto& instance = sharedInstance()) {
        instance->writer->finish();
    }
}

void DeviceAnalytics::setShared(std::unique_ptr<DeviceAnalytics> replacement) {
    sharedInstance() = std::move(replacement);
}

DeviceAnalytics* DeviceAnalytics::create(QQmlEngine*, QJSEngine*) {
    DeviceAnalytics* instance = &shared();
    // The slot's unique_ptr owns the object. Without this the QML engine would take ownership of
    // the singleton and delete it a second time.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// The initialisers depend on the declaration order in the class: ownDefaults is set before
// fileStore reads it, fileStore before the writer uses it, and endpoints before m_available is
// derived from them. Reordering those members would read unset ones.
DeviceAnalytics::DeviceAnalytics(UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent), ownDefaults(std::move(options.ownDefaults)),
      fileStore(options.storageURL.isEmpty() ? DeviceAnalyticsFileStore::applicationURL() : options.storageURL,
                DeviceAnalyticsStore(ownDefaults ? *ownDefaults : defaults),
                options.keptAside ? std::move(options.keptAside) : tellKeptAside),
      writer(std::make_unique<DeviceAnalyticsWriter>(fileStore)), endpoints(options.endpoints),
      now(options.now ? options.now : [] { return TimePoint::now(); }), session(std::make_unique<AIHttpSession>()),
      m_available(!endpoints.captureHost.isEmpty()) {
    session->resourceTimeout = std::chrono::milliseconds(AnalyticsRequest::timeoutMs);
    // A build without analytics neither reads nor keeps a choice.
    const std::optional<DeviceAnalyticsState> loaded =
        m_available ? fileStore.load() : std::optional(DeviceAnalyticsState{});
    const bool isTest = qEnvironmentVariable(testVariable.toLatin1().constData()) == QLatin1String("1");

    DeviceAnalyticsCoordinator::Services services;
    // Whole states go through the writer, whereas the denial is saved and cleared directly in the
    // file store, and its result is returned at once.
    services.persist = [this](DeviceAnalyticsState state) { return persist(std::move(state)); };
    services.persistDenial = [this](const QByteArray& data) { return fileStore.saveDenial(data); };
    services.clearDenial = [this] { return fileStore.clearDenial(); };
    if (options.send) {
        services.send = std::move(options.send);
    } else {
        services.send = [this](AnalyticsRequest request, QPointer<AIRequestCancellation> cancellation) {
            return sendOverHttp(std::move(request), std::move(cancellation));
        };
    }
    services.now = now;
    m_coordinator = std::make_unique<DeviceAnalyticsCoordinator>(
        loaded.value_or(DeviceAnalyticsState{}), endpoints,
        DeviceAnalyticsState::Metadata::current(*Platform::services().infoDictionary), isTest, std::move(services));
    if (m_available && m_coordinator->state().choice == DeviceAnalyticsState::Choice::defaultEnabled) {
        m_coordinator->withdraw(DeviceAnalyticsState::makeIdentifier());
    }

    retryTimer.setInterval(options.retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, [this] { scheduleDelivery(); });
    // Single shot, so a pause in typing is reported once; recordSearch() has to start it again.
    searchTimer.setSingleShot(true);
    searchTimer.setTimerType(Qt::PreciseTimer);
    searchTimer.setInterval(options.searchDelay);
    connect(&searchTimer, &QTimer::timeout, this, [this] { searchPaused(); });

    // Nothing else clears this but a written state: the next flow report finds storage healthy,
    // yet what was stored, a withdrawal perhaps, is still unknown.
    loadFailed = !loaded;
    refresh();
}

DeviceAnalytics::~DeviceAnalytics() {
    // Tells a request under way to stop, as its result has no owner left to report to.
    if (deliveryCancellation) {
        deliveryCancellation->cancel();
    }
}

// The day is taken in UTC, not local time: 01:30 on the 10th at two hours ahead of UTC counts as
// the 9th.
QString DeviceAnalytics::utcDay(const QDateTime& moment) {
    return moment.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd"));
}

QString DeviceAnalytics::today() const {
    return utcDay(now().toDateTime());
}

QCoro::Task<bool> DeviceAnalytics::persist(DeviceAnalyticsState state) {
    // The object may be destroyed while the write is awaited, so members are touched afterwards
    // only through this guarded pointer.
    QPointer<DeviceAnalytics> self(this);
    const bool written = co_await writer->save(std::move(state));
    // exchange() clears the flag and tells whether it was set, so only the first successful write
    // after a failed load refreshes the properties. A failed write leaves the flag alone.
    if (written && self && std::exchange(self->loadFailed, false)) {
        self->refresh();
    }
    co_return written;
}

void DeviceAnalytics::refresh() {
    const DeviceAnalyticsState& state = m_coordinator->state();
    const bool healthy = m_coordinator->storageHealthy() && !loadFailed;
    // Emits only on a real change. Fields are updated one after another, so a handler of
    // enabledChanged can still read the previous storageFailed.
    const auto assign = [this](auto& field, const auto& value, void (DeviceAnalytics::*changed)()) {
        if (field != value) {
            field = value;
            Q_EMIT(this->*changed)();
        }
    };
    // Bad storage shows analytics as off even when the state says enabled, and the recording
    // methods that test m_enabled or m_storageFailed then stop.
    assign(m_enabled, m_available && state.isEnabled() && healthy, &DeviceAnalytics::enabledChanged);
    assign(m_storageFailed, !healthy, &DeviceAnalytics::storageFailedChanged);
    assign(m_withdrawalPending, !state.pendingWithdrawals.isEmpty(), &DeviceAnalytics::withdrawalPendingChanged);
    assign(m_receiptID, state.lastReceiptID.value_or(QString()), &DeviceAnalytics::receiptIDChanged);
    assign(m_identifier, state.identifier.value_or(QString()), &DeviceAnalytics::identifierChanged);
}

void DeviceAnalytics::start() {
    // The running retry timer marks the start as done, so a second call has no effect.
    if (!m_available || retryTimer.isActive()) {
        return;
    }
    // With unreadable storage the user's earlier choice is unknown, so the default is not applied
    // over it. Delivery is still scheduled, for a withdrawal that may be pending.
    if (!m_storageFailed) {
        m_coordinator->enableBetaDefault();
        refresh();
    }
    scheduleDelivery();
    retryTimer.start();
}

void DeviceAnalytics::scheduleDelivery() {
    // Counted before the early returns, so that a running deliver() can see that it was asked
    // again.
    ++deliveryRevision;
    if (delivering) {
        return;
    }
    // While storage is failing, only a pending withdrawal justifies sending.
    if (m_storageFailed && !m_withdrawalPending) {
        return;
    }
    delivering = true;
    deliveryCancellation = new AIRequestCancellation(this);
    deliver(QPointer<DeviceAnalytics>(this), deliveryCancellation);
}

// Static, with a guarded pointer as its argument, because the object can disappear while the pump
// is awaited. The pointer is tested before anything else is touched afterwards.
QCoro::Task<> DeviceAnalytics::deliver(QPointer<DeviceAnalytics> self, QPointer<AIRequestCancellation> cancellation) {
    const quint64 startRevision = self->deliveryRevision;
    co_await self->m_coordinator->pump(self->today(), cancellation);
    if (!self) {
        co_return;
    }
    self->refresh();
    // Must be cleared before scheduleDelivery() below, which would otherwise return early and lose
    // the extra pass.
    self->delivering = false;
    if (cancellation) {
        cancellation->deleteLater();
    }
    // Several requests during one pump become one more pass: started at revision 5 and asked
    // twice, it finds 7 and schedules a single run.
    if (self->deliveryRevision != startRevision) {
        self->scheduleDelivery();
    }
}

void DeviceAnalytics::setEnabled(bool on) {
    if (!m_available) {
        return;
    }
    // The delivery under way belongs to the old choice, so it is cancelled before the choice
    // changes. A search still waiting for its pause is dropped for the same reason.
    if (deliveryCancellation) {
        deliveryCancellation->cancel();
    }
    searchTimer.stop();
    if (on) {
        // Turning on is refused while storage is failing; turning off goes through regardless.
        if (m_storageFailed) {
            return;
        }
        m_coordinator->allow(DeviceAnalyticsState::makeIdentifier());
    } else {
        m_coordinator->withdraw(DeviceAnalyticsState::makeIdentifier());
    }
    refresh();
    // If the cancelled pump has not returned yet, this only raises the revision, and deliver()
    // starts the new pass when it ends.
    scheduleDelivery();
}

void DeviceAnalytics::recordSearch(bool nonempty) {
    // Each change restarts the wait. With the default 350 ms, changes at 0, 200 and 400 ms give
    // one report at 750 ms; clearing the text gives none.
    searchTimer.stop();
    const std::optional<QString>& identifier = m_coordinator->state().identifier;
    if (!nonempty || !m_available || !m_enabled || m_storageFailed || !identifier) {
        return;
    }
    // A copy, kept so that searchPaused() can tell whether the identifier changed during the wait.
    searchIdentifier = identifier;
    searchTimer.start();
}

void DeviceAnalytics::searchPaused() {
    // A search typed under one identifier must not be reported under another, nor after analytics
    // went off.
    if (!m_enabled || !m_coordinator->state().identifier || m_coordinator->state().identifier != searchIdentifier) {
        return;
    }
    const std::optional<QString> operationID = m_coordinator->begin(QStringLiteral("search"), today());
    refresh();
    if (operationID) {
        scheduleDelivery();
    }
    // Called even when begin() gave no operation: a successful result still counts as usage in
    // finish().
    finish(QStringLiteral("search"), operationID, QStringLiteral("success"));
}

std::optional<QString> DeviceAnalytics::begin(const QString& flow) {
    if (!m_available) {
        return std::nullopt;
    }
    const std::optional<QString> operationID = m_coordinator->begin(flow, today());
    refresh();
    if (operationID) {
        scheduleDelivery();
    }
    return operationID;
}

void DeviceAnalytics::finish(const QString& flow, const std::optional<QString>& operationID, const QString& result) {
    if (!m_available) {
        return;
    }
    const bool queued = m_coordinator->finish(flow, operationID, result, today());
    // Usage is recorded whether or not the flow itself queued an event.
    if (result == QLatin1String("success")) {
        recordUsage();
    }
    refresh();
    if (queued) {
        scheduleDelivery();
    }
}

void DeviceAnalytics::recordUsage() {
    if (!m_available || m_storageFailed) {
        return;
    }
    const bool queued = m_coordinator->recordUsage(today());
    refresh();
    if (queued) {
        scheduleDelivery();
    }
}

void DeviceAnalytics::recordDiagnostic(DiagnosticArea area, DiagnosticCode code) {
    if (!m_available || m_storageFailed) {
        return;
    }
    // Nothing is refreshed or scheduled when the coordinator declines the diagnostic.
    if (m_coordinator->recordDiagnostic(area, code, today())) {
        refresh();
        scheduleDelivery();
    }
}

QCoro::Task<bool> DeviceAnalytics::sendOverHttp(AnalyticsRequest request,
                                                QPointer<AIRequestCancellation> cancellation) {
    // Captures and withdrawals need different endpoints, so one kind may be sendable while the
    // other is not.
    const bool configured =
        request.kind == AnalyticsRequest::Kind::capture ? endpoints.canCapture() : endpoints.canWithdraw();
    // Fails before any network access; the caller sees the same false as for a failed request.
    if (sendingDisabled || !configured || !request.url.isValid() || request.url.host().isEmpty()) {
        co_return false;
    }
    QNetworkRequest http(request.url);
    // Bypasses the cache both ways: a cached answer would not show that the service received this
    // request.
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers) {
        http.setRawHeader(name, value);
    }
    AIHttpResponse response = co_await session->post(
        http, request.body, std::chrono::milliseconds(AnalyticsRequest::timeoutMs), cancellation);
    // An oversized body counts as a failure even with a good status. Past this test the status is
    // known to be set, as the dereference below requires.
    if (response.failure || !response.status || response.bodyTooLarge) {
        co_return false;
    }
    // Made before it is awaited: GCC 12 destroys temporaries inside a co_await expression twice.
    QFuture<bool> judging = DeviceAnalyticsRequests::judge(*QThreadPool::globalInstance(), request.kind,
                                                           *response.status, std::move(response.body));
    co_return co_await judging;
}
