/*
 * Runs DeviceAnalytics against a loopback server or with no service at all, then checks what
 * reached the server, what the state file holds and what the coordinator keeps in memory. The
 * stored state is read on construction, so a test seeds the file, the user defaults or the
 * kept-aside callback before it builds the analytics. Delivery and writes go on after a call
 * returns, so the tests wait with QTRY macros and settle before they count requests or read files.
 * Fixed pauses back up the checks that nothing more happens.
 */
#include "Analytics/DeviceAnalytics.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

using State = DeviceAnalyticsState;
// Capture and withdrawal requests go to the same host and port in these tests, so the path is what
// tells them apart.
const QByteArray capturePath = "/i/v0/e/";
const QByteArray withdrawalPath = "/api/privacy/withdrawals";

// A body that is not a JSON object gives an empty object, so a later lookup yields an empty string
// and the comparison fails with a readable message.
QJsonObject json(const LoopbackHttpServer::Request& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Names are in order of arrival and are not made distinct: an event sent twice is listed twice.
// Withdrawals are recognised by path.
QStringList eventNames(const LoopbackHttpServer& server) {
    QStringList names;
    for (const auto& request : server.requests) {
        names.append(request.path() == withdrawalPath ? QStringLiteral("withdrawal")
                                                      : json(request).value(QStringLiteral("event")).toString());
    }
    return names;
}

// One analytics over a throw-away state file, talking to a loopback server when given one.
struct Fixture {
    // Members are destroyed in reverse order, so the analytics goes first, while the defaults it
    // was given and the folder of its state file still exist.
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    // Copied into the options by make, so a test must set it before that call.
    StateKeptAside keptAside;
    std::unique_ptr<DeviceAnalytics> analytics;

    // The fixture does not create the data folder. Tests that find a state file here after a first
    // start rely on the analytics to make it.
    QString path() const { return dir.filePath(QStringLiteral("data/device-analytics.json")); }

    // Without a server the deployment names a capture host and no project key: events are kept and
    // never sent. `hosts` false names no host at all, as the default build.
    void make(const LoopbackHttpServer* server, std::chrono::milliseconds retry = std::chrono::milliseconds(60'000),
              bool hosts = true) {
        DeviceAnalytics::Options options;
        options.storageURL = path();
        if (server) {
            const QString host = QStringLiteral("127.0.0.1:%1").arg(server->port());
            // Both services on one host: each request is still judged by its own kind.
            options.endpoints = {host, QStringLiteral("phc_0123456789012345678901234567890123456789abcd"), host};
        } else if (hosts) {
            // Naming a host is enough to make analytics available. With no project key nothing is
            // sent, so nothing has to listen on this address.
            options.endpoints.captureHost = QStringLiteral("127.0.0.1:9");
        }
        // The default of 60 s is far longer than a QTRY macro waits, so a test that needs the
        // retry timer must pass a short interval, such as 150 ms.
        options.retryInterval = retry;
        options.searchDelay = std::chrono::milliseconds(60);
        options.keptAside = keptAside;
        analytics = std::make_unique<DeviceAnalytics>(defaults, std::move(options));
    }

    // Lets running passes and writes end before the next step or the end of the test.
    void settle() const {
        // One look is not enough: between two passes, or before a queued one begins, nothing is
        // delivering. The pause runs the event loop so that follow-up work can start, and the
        // second wait then covers it.
        QTRY_VERIFY(!analytics->isDelivering());
        QTest::qWait(30);
        QTRY_VERIFY(!analytics->isDelivering());
    }
};

// Routes can be replaced while the server runs: calling this after a route that answers 500 makes
// the same service accept from then on.
void answerEverything(LoopbackHttpServer& server) {
    server.route(capturePath, LoopbackHttpServer::Response::json(200, R"({"status":1})"));
    server.route(withdrawalPath, LoopbackHttpServer::Response::json(202, R"({"status":"received"})"));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. The tests share no fixture: what a test needs, it
// builds and drops itself.
class DeviceAnalyticsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingLeavesWithoutAProjectKey() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerEverything(server);
        Fixture fixture;
        fixture.make(nullptr);
        DeviceAnalytics& analytics = *fixture.analytics;
        QVERIFY(analytics.available());
        analytics.start();
        QVERIFY(analytics.enabled());
        analytics.finish(QStringLiteral("clipboard"), analytics.begin(QStringLiteral("clipboard")),
                         QStringLiteral("success"));
        // Switching off owes the service a withdrawal for the identifier used so far. Without a
        // service to take it the withdrawal is neither sent nor dropped, which the last check
        // confirms.
        analytics.setEnabled(false);
        fixture.settle();
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
        QCOMPARE(server.openConnections(), 0);
        QVERIFY(analytics.withdrawalPending());
    }

    // A build without a capture host has no analytics: off from the start and cannot be turned on;
    // copies, pastes, searches and failures record nothing, and no state file is made.
    void withoutACaptureHostNothingIsRecorded() {
        Fixture fixture;
        fixture.make(nullptr, std::chrono::milliseconds(60'000), false);
        DeviceAnalytics& analytics = *fixture.analytics;
        QSignalSpy enabled(&analytics, &DeviceAnalytics::enabledChanged);
        analytics.start();
        QVERIFY(!analytics.available());
        QVERIFY(!analytics.enabled());
        QVERIFY(!analytics.isStarted());
        // No operation identifier is handed out here, so the next call passes a made-up one to
        // show that finish ignores it as well.
        QCOMPARE(analytics.begin(QStringLiteral("clipboard")), std::nullopt);
        analytics.finish(QStringLiteral("clipboard"), QStringLiteral("op"), QStringLiteral("success"));
        analytics.recordUsage();
        analytics.recordDiagnostic(DiagnosticArea::paste, DiagnosticCode::failed);
        analytics.recordSearch(true);
        analytics.setEnabled(true);
        QVERIFY(!analytics.enabled());
        analytics.setEnabled(false);
        fixture.settle();
        // Longer than the fixture's 60 ms search delay, so a search left waiting by recordSearch
        // would have been recorded before the checks.
        QTest::qWait(150);
        QCOMPARE(enabled.size(), 0);
        QVERIFY(!analytics.storageFailed());
        QVERIFY(!analytics.withdrawalPending());
        QVERIFY(analytics.identifier().isEmpty());
        QCOMPARE(analytics.coordinator().state().pendingEventCount(), 0);
        QVERIFY(!QFileInfo::exists(fixture.path()));
        // The user defaults are the second place where switching off could leave a trace, so a
        // missing state file alone would not prove that nothing was stored.
        QVERIFY(!fixture.defaults.hasStoredValue(DeviceAnalyticsFileStore::barrierKey));
    }

    void firstStartWritesALowerCaseIdentifier() {
        Fixture fixture;
        fixture.make(nullptr);
        QSignalSpy enabled(fixture.analytics.get(), &DeviceAnalytics::enabledChanged);
        fixture.analytics->start();
        // The second start must change nothing: enabledChanged is counted once for both calls.
        fixture.analytics->start();
        QCOMPARE(enabled.size(), 1);
        fixture.settle();
        const auto stored = State::decode(readFile(fixture.path()));
        QVERIFY(stored);
        // Nothing was stored before, so this choice was made by start itself, with no call to
        // setEnabled.
        QCOMPARE(stored->choice, State::Choice::betaEnabled);
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        // A missing identifier becomes an empty string, which fails the pattern, so the
        // dereference in the next check is reached only when there is a value.
        QVERIFY(uuid.match(stored->identifier.value_or(QString())).hasMatch());
        QCOMPARE(fixture.analytics->identifier(), *stored->identifier);
    }

    void deliversAndWithdrawsOverLoopback() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerEverything(server);
        Fixture fixture;
        fixture.make(&server);
        DeviceAnalytics& analytics = *fixture.analytics;
        analytics.start();
        // Waiting for the first event before reporting a flow fixes its place at index 0, which
        // the mid(1) comparison below depends on.
        QTRY_COMPARE(eventNames(server), QStringList{QStringLiteral("app_first_observed")});
        // Saved now because switching off clears the identifier, while the withdrawal must still
        // carry it.
        const QString identifier = analytics.identifier();
        analytics.finish(QStringLiteral("clipboard"), analytics.begin(QStringLiteral("clipboard")),
                         QStringLiteral("success"));
        // Four requests: the first-observed event, then the start and completion of the clipboard
        // flow, then the active-day event that the completed flow brings with it.
        QTRY_COMPARE(server.requests.size(), 4);
        fixture.settle();
        QCOMPARE(eventNames(server).mid(1),
                 (QStringList{QStringLiteral("business_flow_started"), QStringLiteral("business_flow_completed"),
                              QStringLiteral("app_active_day")}));
        for (const auto& request : server.requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path(), capturePath);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QVERIFY(request.header("Cookie").isEmpty());
            QCOMPARE(json(request).value(QStringLiteral("distinct_id")).toString(), identifier);
        }
        QCOMPARE(analytics.coordinator().state().pendingEventCount(), 0);

        QSignalSpy receipt(&analytics, &DeviceAnalytics::receiptIDChanged);
        analytics.setEnabled(false);
        // The local effect is immediate: analytics is off and the identifier gone before the
        // withdrawal has been answered.
        QVERIFY(!analytics.enabled());
        QVERIFY(analytics.identifier().isEmpty());
        QTRY_COMPARE(server.requests.size(), 5);
        const auto& withdrawal = server.requests.last();
        QCOMPARE(withdrawal.path(), withdrawalPath);
        QCOMPARE(withdrawal.header("Origin"), QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
        QCOMPARE(json(withdrawal).value(QStringLiteral("distinct_id")).toString(), identifier);
        // The server lists the request before the client has handled the answer, so the pending
        // flag may clear a little after the fifth request is seen.
        QTRY_VERIFY(!analytics.withdrawalPending());
        // The server's answer holds just a status. The receipt is the request_id that the client
        // put into the withdrawal, shown once the service has accepted it.
        QCOMPARE(analytics.receiptID(), json(withdrawal).value(QStringLiteral("request_id")).toString());
        QCOMPARE(receipt.size(), 1);

        // Off: later reports send nothing.
        analytics.finish(QStringLiteral("paste"), analytics.begin(QStringLiteral("paste")), QStringLiteral("success"));
        analytics.recordDiagnostic(DiagnosticArea::paste, DiagnosticCode::failed);
        fixture.settle();
        QTest::qWait(100);
        QCOMPARE(server.requests.size(), 5);
    }

    void serverErrorKeepsEventsUntilTheRetry() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route(capturePath, LoopbackHttpServer::Response::json(500, R"({"status":1})"));
        Fixture fixture;
        fixture.make(&server, std::chrono::milliseconds(150));
        DeviceAnalytics& analytics = *fixture.analytics;
        analytics.start();
        analytics.recordUsage();
        // A lower bound, because the 150 ms retry may already have repeated a failed event by the
        // time this is checked.
        QTRY_VERIFY(server.requests.size() >= 2);
        fixture.settle();
        // The first-observed event and the one from recordUsage. Failed attempts neither drop an
        // event nor add a copy of it.
        QCOMPARE(analytics.coordinator().state().pendingEventCount(), 2);

        answerEverything(server);
        // Taken right after the routes change and before any waiting, so the difference below
        // counts what the accepting service received: one request for each of the two kept events,
        // with no duplicate.
        const qsizetype before = server.requests.size();
        QTRY_COMPARE(analytics.coordinator().state().pendingEventCount(), 0);
        QVERIFY(analytics.coordinator().state().firstDelivered);
        QCOMPARE(server.requests.size() - before, 2);
        fixture.settle();
    }

    void searchesAreDebounced() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        answerEverything(server);
        Fixture fixture;
        fixture.make(&server);
        DeviceAnalytics& analytics = *fixture.analytics;
        analytics.start();
        QTRY_COMPARE(server.requests.size(), 1);
        fixture.settle();
        // Calls come about 10 ms apart, well inside the 60 ms delay, so each one replaces the
        // report still waiting and only the last becomes a flow.
        for (int i = 0; i < 5; ++i) {
            analytics.recordSearch(true);
            QTest::qWait(10);
        }
        // One request from the start plus three for a single search flow. Five separate flows
        // would have brought more.
        QTRY_COMPARE(server.requests.size(), 4);
        fixture.settle();
        // Twice the search delay, so a second report still waiting would have gone out before the
        // names are compared.
        QTest::qWait(120);
        QCOMPARE(eventNames(server).mid(1),
                 (QStringList{QStringLiteral("business_flow_started"), QStringLiteral("business_flow_completed"),
                              QStringLiteral("app_active_day")}));
        QCOMPARE(
            json(server.requests.at(1)).value(QStringLiteral("properties")).toObject().value(QStringLiteral("flow")),
            QJsonValue(QStringLiteral("search")));

        // Emptying the field, or switching analytics, drops the waiting report.
        analytics.recordSearch(true);
        analytics.recordSearch(false);
        // Well past the 60 ms delay: a report that had not been dropped would show up as a fifth
        // request.
        QTest::qWait(150);
        QCOMPARE(server.requests.size(), 4);
    }

    // A stored state that cannot be read may hold a withdrawal that was never sent. Collection
    // stays paused and the failure stays shown, whatever is copied or searched meanwhile, until
    // the user switches analytics off; that write first keeps the unread state aside and tells.
    void unreadableStateStopsCollectionUntilSwitchedOff_data() {
        // A null array means that nothing is stored in that place, so each row puts the damaged
        // state in exactly one of the two places it can be read from.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("legacy");
        // The text breaks off inside a key, so it does not parse as JSON, although a complete
        // pending withdrawal stands in front of the break.
        const QByteArray cutOff("{\"pendingWithdrawals\":[{\"requestID\":\"req-1\",\"identifier\":\"old-identifier-"
                                "1234\"}],\"choice\":\"declined\",\"firstDeliv");
        QTest::newRow("state file cut off") << cutOff << QByteArray();
        QTest::newRow("earlier version's value cut off") << QByteArray() << cutOff;
    }
    void unreadableStateStopsCollectionUntilSwitchedOff() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, legacy);
        Fixture fixture;
        fixture.defaults.file = fixture.dir.filePath(QStringLiteral("config/Quillfen.conf"));
        QVERIFY(QDir().mkpath(fixture.dir.filePath(QStringLiteral("config"))));
        if (!file.isNull()) {
            writeFile(fixture.path(), file);
        }
        if (!legacy.isNull()) {
            fixture.defaults.setValue(DeviceAnalyticsStore::legacyKey, legacy);
        }
        QList<std::optional<QString>> kept;
        fixture.keptAside = [&kept](const QString&, const std::optional<QString>& copy) { kept.append(copy); };
        fixture.make(nullptr);
        DeviceAnalytics& analytics = *fixture.analytics;
        // Known from construction, before start has been called.
        QVERIFY(analytics.storageFailed());
        analytics.start();
        // A copy reports its flow; nothing about the stored state is known any better for it.
        analytics.finish(QStringLiteral("clipboard"), analytics.begin(QStringLiteral("clipboard")),
                         QStringLiteral("success"));
        analytics.recordSearch(true);
        QVERIFY(analytics.storageFailed());
        // Switching on is refused, since it would record over a state nobody has read. The refusal
        // also leaves the failure showing.
        analytics.setEnabled(true);
        QVERIFY(!analytics.enabled());
        QVERIFY(analytics.storageFailed());
        QVERIFY(!analytics.begin(QStringLiteral("paste")));
        fixture.settle();
        // Unchanged byte for byte. In the row with the earlier version's value `file` is null, so
        // this checks that no state has been written there.
        QCOMPARE(readFile(fixture.path()), file);
        QCOMPARE(fixture.defaults.data(DeviceAnalyticsStore::legacyKey),
                 legacy.isNull() ? std::nullopt : std::optional(legacy));
        QVERIFY(kept.isEmpty());

        // The one way out: the write of the declined choice first puts the unread bytes aside and
        // calls keptAside once.
        analytics.setEnabled(false);
        fixture.settle();
        QTRY_VERIFY(!analytics.storageFailed());
        QCOMPARE(State::decode(readFile(fixture.path()))->choice, State::Choice::declined);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first());
        // The copy holds the unread bytes whichever place they came from: the file in the first
        // row, the user defaults value in the second.
        QCOMPARE(readFile(*kept.first()), file.isNull() ? legacy : file);
        analytics.setEnabled(true);
        QVERIFY(analytics.enabled());
        fixture.settle();
    }

    // The analytics is never started here: loading a state with this choice is enough to turn it
    // off and move its identifier into a pending withdrawal.
    void storedDefaultChoiceIsWithdrawnAtOnce() {
        Fixture fixture;
        State stored;
        stored.choice = State::Choice::defaultEnabled;
        stored.identifier = QStringLiteral("old");
        writeFile(fixture.path(), stored.encode());
        fixture.make(nullptr);
        QVERIFY(fixture.analytics->withdrawalPending());
        QVERIFY(!fixture.analytics->enabled());
        QCOMPARE(fixture.analytics->coordinator().state().pendingWithdrawals.first().identifier, QStringLiteral("old"));
        fixture.settle();
        QTest::qWait(50);
    }

    // A demonstration run starts from nothing of the real run's and, whichever way its switch goes,
    // leaves the real run's defaults, state file and choice as they were.
    void theDemonstrationKeepsItsChoiceApart_data() {
        // `real` says how the real run got its state, and `demoSwitch` which way the
        // demonstration's switch is then set.
        QTest::addColumn<QString>("real");
        QTest::addColumn<bool>("demoSwitch");
        QTest::newRow("real on, demo switched off") << QStringLiteral("on") << false;
        QTest::newRow("real off, demo switched on") << QStringLiteral("off") << true;
        QTest::newRow("earlier version's state, demo switched off") << QStringLiteral("legacy") << false;
    }
    void theDemonstrationKeepsItsChoiceApart() {
        QFETCH(QString, real);
        QFETCH(bool, demoSwitch);
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        const QString realPath = dir.filePath(QStringLiteral("Norvash/device-analytics.json"));
        // Both kinds of run get the same defaults object, so keeping them apart there is up to
        // forRun. Only the state file path is chosen here.
        const auto run = [&](bool demo) {
            DeviceAnalytics::Options options;
            options.storageURL = demo ? dir.filePath(QStringLiteral("Quillfen-Demo/device-analytics.json")) : realPath;
            options.endpoints.captureHost = QStringLiteral("127.0.0.1:9");
            return DeviceAnalytics::forRun(defaults, std::move(options), demo);
        };
        const auto settle = [](const DeviceAnalytics& analytics) {
            QTRY_VERIFY(!analytics.isDelivering());
            QTest::qWait(50);
            QTRY_VERIFY(!analytics.isDelivering());
        };
        // The real run is not started in this row, so its state exists solely as the earlier
        // version's value in the defaults, where a demonstration could pick it up by mistake.
        if (real == QLatin1String("legacy")) {
            State earlier;
            earlier.choice = State::Choice::betaEnabled;
            earlier.identifier = QStringLiteral("0b6f1c2e-0000-4000-8000-000000000001");
            defaults.setValue(DeviceAnalyticsStore::legacyKey, earlier.encode());
        } else {
            const auto analytics = run(false);
            analytics->start();
            analytics->setEnabled(real == QLatin1String("on"));
            settle(*analytics);
        }
        // The snapshot is taken after the real run has settled, otherwise its own late writes
        // would look like changes made by the demonstration.
        const QHash<QString, QVariant> realDefaults = defaults.stored;
        const QByteArray realFile = QFile::exists(realPath) ? readFile(realPath) : QByteArray();
        const bool realEnabled = run(false)->enabled();
        // Confirms the setup: the real run is on in the "on" and "legacy" rows, so the final
        // comparison does not merely compare off with off.
        QCOMPARE(realEnabled, real != QLatin1String("off"));

        {
            const auto demo = run(true);
            QVERIFY(!demo->storageFailed());
            QCOMPARE(demo->identifier(), QString());
            // Undecided even though the shared defaults may hold a real choice: the demonstration
            // does not inherit it.
            QCOMPARE(demo->coordinator().state().choice, State::Choice::undecided);
            demo->setEnabled(demoSwitch);
            QCOMPARE(demo->enabled(), demoSwitch);
            settle(*demo);
        }
        QCOMPARE(defaults.stored, realDefaults);
        QCOMPARE(QFile::exists(realPath) ? readFile(realPath) : QByteArray(), realFile);
        QCOMPARE(run(false)->enabled(), realEnabled);
    }

    void testFlagNeedsExactlyOne_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("isTest");
        // "01" would pass a numeric reading and "yes" or an empty value a check for mere presence,
        // so these rows pin an exact comparison with "1".
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("01") << QByteArray("01") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void testFlagNeedsExactlyOne() {
        QFETCH(QByteArray, value);
        QFETCH(bool, isTest);
        // The variable is read while the analytics is built. It is removed before the comparison,
        // because a failing QCOMPARE returns at once and would leave it set for later tests.
        qputenv("QUILLFEN_ANALYTICS_TEST", value);
        Fixture fixture;
        fixture.make(nullptr);
        qunsetenv("QUILLFEN_ANALYTICS_TEST");
        QCOMPARE(fixture.analytics->coordinator().metadata().isTest, isTest);
    }

    void utcDayCrossesMidnight() {
        // 23:30 at five hours behind UTC is 04:30 UTC on the next day, so day, month and year all
        // roll over.
        const QDateTime newYearsEve(QDate(2024, 12, 31), QTime(23, 30), QTimeZone(-5 * 3600));
        QCOMPARE(DeviceAnalytics::utcDay(newYearsEve), QStringLiteral("2025-01-01"));
        // 00:30 at one hour ahead of UTC is 23:30 UTC on the day before, and 2025 is no leap year,
        // so that day is 28 February.
        const QDateTime march(QDate(2025, 3, 1), QTime(0, 30), QTimeZone(3600));
        QCOMPARE(DeviceAnalytics::utcDay(march), QStringLiteral("2025-02-28"));
    }
};

QUILLFEN_TEST(DeviceAnalyticsTest)
#include "DeviceAnalyticsTest.moc"
