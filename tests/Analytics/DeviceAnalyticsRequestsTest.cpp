/*
 * Pins down the exact bytes, addresses and verdicts of the analytics traffic. One group of tests
 * feeds queued events and withdrawals through the request builders and compares URL, headers and
 * JSON body. Another checks how hosts become origins and how endpoints are taken from a
 * dictionary. The last feeds HTTP answers, literals from the data tables, to the acceptance rule,
 * directly and through a thread pool. The tests share only a constant key and a helper that builds
 * a filled event, so no test depends on another's outcome.
 */
#include "Analytics/DeviceAnalyticsRequests.h"
#include "Platform/Offline/MemoryInfoDictionary.h"
#include "Support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

namespace {

using State = DeviceAnalyticsState;

// Leaves flow, operationID, result and diagnostic unset, so a test adds just the part it is about.
// The day is 2024-12-31 although the timestamp falls on 2025-01-01 UTC: with two different dates,
// a day that slipped into the body can be told from the timestamp.
State::QueuedEvent queuedEvent(const QString& name) {
    State::QueuedEvent queued;
    queued.id = QStringLiteral("e-1");
    queued.name = name;
    // 2025-01-01T00:00:07.6Z: whole seconds are sent.
    queued.timestamp.secondsSinceReferenceDate = 757'382'407.6;
    queued.day = QStringLiteral("2024-12-31");
    // Filled by position; the values reappear in the body as version, build, channel, os_major and
    // is_test. The first three are all texts, so swapping them would still compile.
    queued.metadata =
        State::Metadata{QStringLiteral("1.2.0"), QStringLiteral("34"), QStringLiteral("direct"), 12, false};
    return queued;
}

// The first test spells this value out again in its expected body, so the two must change
// together.
const QString key = QStringLiteral("phc_0123456789012345678901234567890123456789abcd");

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data runs first and fills the
// table whose rows its namesake then fetches. Column names and types are matched only at run time,
// so addColumn and QFETCH must be kept in step by hand.
class DeviceAnalyticsRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The body is compared byte for byte, so key order and spacing count: keys must be sorted on
    // both levels, with no blanks between them. The event's id goes out as $insert_id, and 7.6
    // seconds become 00:00:07Z, cut off rather than rounded up to 08.
    void completedPasteIsOneSortedLine() {
        State::QueuedEvent completed = queuedEvent(QStringLiteral("business_flow_completed"));
        completed.flow = QStringLiteral("paste");
        completed.operationID = QStringLiteral("op-1");
        completed.result = QStringLiteral("success");
        const AnalyticsRequest request = DeviceAnalyticsRequests::capture(completed, QStringLiteral("id-1"), key,
                                                                          QStringLiteral("eu.capture.example"));
        QCOMPARE(request.url, QUrl(QStringLiteral("https://eu.capture.example/i/v0/e/")));
        QCOMPARE(request.kind, AnalyticsRequest::Kind::capture);
        QCOMPARE(
            request.body,
            QByteArray(R"({"api_key":"phc_0123456789012345678901234567890123456789abcd","distinct_id":"id-1",)"
                       R"("event":"business_flow_completed","properties":{"$geoip_disable":true,"$insert_id":"e-1",)"
                       R"("$process_person_profile":false,"build":"34","channel":"direct","flow":"paste",)"
                       R"("is_test":false,"operation_id":"op-1","os_major":12,"result":"success","version":"1.2.0"},)"
                       R"("timestamp":"2025-01-01T00:00:07Z"})"));
        QVERIFY(!request.body.contains("2024-12-31"));
        // Compares the whole list, so a second header on a capture request would fail here.
        QCOMPARE(request.headers, (QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}}));
    }

    // The lists present and absent name keys that must or must not appear under properties. A part
    // the event leaves unset has to be missing altogether, not sent as null or as an empty text.
    void propertiesFollowTheEvent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withMetadata");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList flowKeys{QStringLiteral("flow"), QStringLiteral("operation_id"), QStringLiteral("result")};
        const QStringList diagnosticKeys{QStringLiteral("diagnostic_area"), QStringLiteral("error_code")};
        QTest::newRow("active day") << QStringLiteral("app_active_day") << true << QStringList()
                                    << flowKeys + diagnosticKeys;
        QTest::newRow("diagnostic") << QStringLiteral("app_diagnostic") << true << diagnosticKeys << flowKeys;
        // Missing metadata does not remove its keys but gives them fallback values, which the test
        // checks separately; the row therefore lists none of them as absent.
        QTest::newRow("no metadata") << QStringLiteral("app_active_day") << false << QStringList() << flowKeys;
    }
    void propertiesFollowTheEvent() {
        QFETCH(QString, name);
        QFETCH(bool, withMetadata);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        State::QueuedEvent queued = queuedEvent(name);
        if (!withMetadata) {
            queued.metadata.reset();
        }
        // Only this event gets a diagnostic, which is why diagnostic_area and error_code are
        // expected in its row alone.
        if (name == QLatin1String("app_diagnostic")) {
            queued.diagnostic = AppDiagnostic{DiagnosticArea::ai, DiagnosticCode::rateLimited};
        }
        const QJsonObject properties =
            QJsonDocument::fromJson(
                DeviceAnalyticsRequests::capture(queued, QStringLiteral("i"), key, QStringLiteral("h")).body)
                .object()
                .value(QStringLiteral("properties"))
                .toObject();
        // The loop variable hides the file-level key; the request above has already been built
        // with the constant.
        for (const QString& key : present) {
            QVERIFY2(properties.contains(key), qPrintable(key));
        }
        for (const QString& key : absent) {
            QVERIFY2(!properties.contains(key), qPrintable(key));
        }
        // An event without metadata still goes out, and it counts as a test event because is_test
        // falls back to true.
        if (!withMetadata) {
            QCOMPARE(properties.value(QStringLiteral("version")).toString(), QStringLiteral("unknown"));
            QCOMPARE(properties.value(QStringLiteral("channel")).toString(), QStringLiteral("unknown"));
            // The readers' own defaults differ from what is expected: for a missing member
            // toInt(-1) gives -1 and toBool() gives false. So 0 and true show that the fallbacks
            // really are in the body.
            QCOMPARE(properties.value(QStringLiteral("os_major")).toInt(-1), 0);
            QCOMPARE(properties.value(QStringLiteral("is_test")).toBool(), true);
        }
        if (name == QLatin1String("app_diagnostic")) {
            QCOMPARE(properties.value(QStringLiteral("error_code")).toString(), QStringLiteral("rate_limited"));
        }
    }

    // The braces hold the request id first and the identifier second. Both are texts, so only the
    // body comparison, with request_id and distinct_id, would notice them swapped.
    void withdrawalForm() {
        const AnalyticsRequest request = DeviceAnalyticsRequests::withdrawal(
            {QStringLiteral("req-1"), QStringLiteral("id-1")}, QStringLiteral("privacy.example"));
        QCOMPARE(request.url, QUrl(QStringLiteral("https://privacy.example/api/privacy/withdrawals")));
        QCOMPARE(request.kind, AnalyticsRequest::Kind::withdrawal);
        QCOMPARE(request.body, QByteArray(R"({"distinct_id":"id-1","request_id":"req-1"})"));
        // Origin repeats the scheme and host of the request's own address. Unlike the capture
        // test, this one lets further headers pass.
        QVERIFY(request.headers.contains(std::pair<QByteArray, QByteArray>("Origin", "https://privacy.example")));
        QVERIFY(!request.body.contains("api_key"));
    }

    // The two rows that get http carry a port, which has to survive in the origin. A private LAN
    // address is not loopback and still gets https.
    void plainHttpOnlyToLoopback_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("origin");
        QTest::newRow("name") << QStringLiteral("example.com") << QStringLiteral("https://example.com");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("localhost") << QStringLiteral("localhost:9") << QStringLiteral("http://localhost:9");
        QTest::newRow("lan") << QStringLiteral("192.168.1.2") << QStringLiteral("https://192.168.1.2");
        // Begins with the loopback address but is an ordinary DNS name. Matching by prefix would
        // choose http here and send to a remote host unencrypted.
        QTest::newRow("loopback-like name")
            << QStringLiteral("127.0.0.1.example.com") << QStringLiteral("https://127.0.0.1.example.com");
    }
    void plainHttpOnlyToLoopback() {
        QFETCH(QString, host);
        QFETCH(QString, origin);
        QCOMPARE(AnalyticsEndpoints::origin(host), origin);
    }

    // A host and a key together make capture possible. PrivacyServiceHost is present but not taken
    // as the withdrawal host, so canWithdraw() stays false, and an empty dictionary does not allow
    // capture either.
    void endpointsComeFromTheDictionary() {
        MemoryInfoDictionary info({{QStringLiteral("QuillfenAnalyticsHost"), QStringLiteral("c.example")},
                                   {QStringLiteral("NorvashAnalyticsProjectKey"), key},
                                   {QStringLiteral("PrivacyServiceHost"), QStringLiteral("unprefixed.example")}});
        const AnalyticsEndpoints endpoints = AnalyticsEndpoints::from(info);
        QVERIFY(endpoints.canCapture());
        QCOMPARE(endpoints.captureHost, QStringLiteral("c.example"));
        QVERIFY(!endpoints.canWithdraw());
        QVERIFY(!AnalyticsEndpoints::from(MemoryInfoDictionary()).canCapture());
    }

    // A capture is accepted only with HTTP status 200 and a JSON object whose status is the number
    // 1 or exactly "Ok", case included. Other 2xx codes are refused even with a good body, and
    // quota_limited may only be missing or an empty array.
    void captureAcceptance_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("number 1") << 200 << QByteArray(R"({"status":1})") << true;
        QTest::newRow("Ok") << 200 << QByteArray(R"({"status":"Ok"})") << true;
        QTest::newRow("ok") << 200 << QByteArray(R"({"status":"ok"})") << false;
        QTest::newRow("empty quota") << 200 << QByteArray(R"({"status":1,"quota_limited":[]})") << true;
        QTest::newRow("quota hit") << 200 << QByteArray(R"({"status":1,"quota_limited":["events"]})") << false;
        // Neither null nor an empty text is an array, so both refuse although they might be read
        // as "nothing limited".
        QTest::newRow("quota null") << 200 << QByteArray(R"({"status":1,"quota_limited":null})") << false;
        QTest::newRow("quota text") << 200 << QByteArray(R"({"status":1,"quota_limited":""})") << false;
        QTest::newRow("201") << 201 << QByteArray(R"({"status":1})") << false;
        QTest::newRow("202") << 202 << QByteArray(R"({"status":1})") << false;
        QTest::newRow("empty body") << 200 << QByteArray() << false;
        QTest::newRow("not JSON") << 200 << QByteArray("OK") << false;
        QTest::newRow("array") << 200 << QByteArray(R"([{"status":1}])") << false;
        QTest::newRow("withdrawal answer") << 202 << QByteArray(R"({"status":"received"})") << false;
    }
    void captureAcceptance() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QCOMPARE(DeviceAnalyticsRequests::accepted(AnalyticsRequest::Kind::capture, status, body), accepted);
    }

    // A withdrawal needs both halves to fit: HTTP status 202 and the text "received" in lower
    // case. The last row is a good capture answer, which must not pass here, just as the capture
    // table refuses a good withdrawal answer.
    void withdrawalAcceptance_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("received") << 202 << QByteArray(R"({"status":"received"})") << true;
        QTest::newRow("200") << 200 << QByteArray(R"({"status":"received"})") << false;
        QTest::newRow("Received") << 202 << QByteArray(R"({"status":"Received"})") << false;
        QTest::newRow("number") << 202 << QByteArray(R"({"status":1})") << false;
        QTest::newRow("empty object") << 202 << QByteArray("{}") << false;
        QTest::newRow("capture answer") << 200 << QByteArray(R"({"status":1})") << false;
    }
    void withdrawalAcceptance() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QCOMPARE(DeviceAnalyticsRequests::accepted(AnalyticsRequest::Kind::withdrawal, status, body), accepted);
    }

    // Answers of megabytes are judged on the pool given, never on the thread that asks, and judged alike.
    void judgedOnThePool_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        // One flat array of 1,300,000 empty arrays at three bytes each with the comma, about 3.9
        // MB. The closing "[]]" adds a last element without a comma, which keeps the JSON valid.
        const QByteArray padding = "\"pad\":[" + QByteArray("[],").repeated(1'300'000) + "[]]";
        // Kind travels through the table as int, a type Qt's metatype system already knows, and is
        // cast back in the test.
        const int capture = int(AnalyticsRequest::Kind::capture);
        const int withdrawal = int(AnalyticsRequest::Kind::withdrawal);
        QTest::newRow("short capture") << capture << 200 << QByteArray(R"({"status":1})") << true;
        QTest::newRow("4 MB capture") << capture << 200 << "{\"status\":1," + padding + "}" << true;
        QTest::newRow("4 MB capture over quota")
            << capture << 200 << "{\"status\":1,\"quota_limited\":[\"events\"]," + padding + "}" << false;
        QTest::newRow("4 MB withdrawal") << withdrawal << 202 << "{\"status\":\"received\"," + padding + "}" << true;
        // Opens four million arrays and closes none, so the judgement has to end in a refusal.
        QTest::newRow("4 MB of no JSON") << capture << 200 << QByteArray(4'000'000, '[') << false;
    }
    void judgedOnThePool() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QThreadPool pool;
        // The hold below depends on this limit: with a second thread the judgement could finish
        // before the check.
        pool.setMaxThreadCount(1);
        QSemaphore held;
        // The semaphore starts with no permits, so this task occupies the thread until release()
        // is called.
        pool.start([&held] { held.acquire(); });
        // The body is handed over by move and must not be read after this call.
        QFuture<bool> judged =
            DeviceAnalyticsRequests::judge(pool, AnalyticsRequest::Kind(kind), status, std::move(body));
        // The pool's one thread is held: the judgement waits for it, the caller does not.
        QVERIFY(!judged.isFinished());
        // Lets the holding task end, so that the thread comes free before the result is read.
        held.release();
        judged.waitForFinished();
        QCOMPARE(judged.result(), accepted);
    }
};

// The class declares Q_OBJECT inside a .cpp file, so moc's output has to be included in this same
// file; without it the meta-object would be missing at link time.
QUILLFEN_TEST(DeviceAnalyticsRequestsTest)
#include "DeviceAnalyticsRequestsTest.moc"
