/*
 * Tests how PublicCloudClient checks its settings, queries a record service and turns the answer
 * into a configuration. A loopback HTTP server plays the service: a test queues responses, calls
 * fetch(), and then compares the result and the requests that the server kept. The helpers build
 * valid settings, records and answers, and take overrides so that a row can break one part at a
 * time. init() makes a new server and network for each test and each data row, so queues and
 * request counts start empty.
 */
#include "Catalogue/PublicCloudClient.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"
#include "Util/CappedHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

// Lets a data column hold an expected error, or none for a record that converts.
Q_DECLARE_METATYPE(std::optional<PublicConfigurationError>)

namespace {

using Response = LoopbackHttpServer::Response;
using Error = PublicConfigurationError;

// Fields travel wrapped in an object, so a revision of 3 is sent as {"value":3}.
QJsonObject value(const QJsonValue& v) {
    return {{QStringLiteral("value"), v}};
}

const QByteArray productsJSON =
    R"([{"id":"other","name":"Other","url":"https://o.example/","enabled":true,"sortOrder":1}])";

// A null override removes the field. Any other value is wrapped and replaces the default, or adds
// a field that the default lacks, as the websiteURL row does.
QJsonObject record(QJsonObject overrides = {}) {
    QJsonObject fields{{QStringLiteral("configKey"), value(QStringLiteral("public-catalog-v1"))},
                       {QStringLiteral("schemaVersion"), value(1)},
                       {QStringLiteral("revision"), value(3)},
                       {QStringLiteral("authorName"), value(QStringLiteral("Loopback Author"))},
                       {QStringLiteral("productsJSON"), value(QString::fromUtf8(productsJSON))}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isNull()) {
            fields.remove(it.key());
        } else {
            fields.insert(it.key(), value(it.value()));
        }
    }
    return {{QStringLiteral("recordName"), QStringLiteral("r")},
            {QStringLiteral("recordType"), QStringLiteral("PublicAppConfig")},
            {QStringLiteral("fields"), fields}};
}

// A marker in the answer says that another page can be asked for. Without one the key is left out
// altogether, not sent as an empty string.
QByteArray answer(const QJsonArray& records, const QString& marker = {}) {
    QJsonObject body{{QStringLiteral("records"), records}};
    if (!marker.isEmpty()) {
        body.insert(QStringLiteral("continuationMarker"), marker);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// An invalid QVariant removes its key, which is how the rows without a token or without the first
// container key are made.
QVariantMap info(const QVariantMap& extra = {}) {
    QVariantMap map{
        {QStringLiteral("QuillfenPublicConfigContainerIdentifier"), QStringLiteral("iCloud.top.example.app")},
        {QStringLiteral("QuillfenPublicConfigEnvironment"), QStringLiteral("Production")},
        {QStringLiteral("QuillfenPublicConfigAPIToken"), QStringLiteral("secret-token")}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().isValid()) {
            map.insert(it.key(), it.value());
        } else {
            map.remove(it.key());
        }
    }
    return map;
}

} // namespace

class PublicCloudClientTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LoopbackHttpServer> server;
    CappedHttp::Network* network = nullptr;

    // The service URL comes from the running server, so init() must have succeeded first. waitFor
    // runs an event loop until the task ends, which gives the tests a plain result to compare.
    PublicFetchResult fetch() {
        auto settings = PublicCloudSettings::fromInfo(
            info({{QStringLiteral("QuillfenPublicConfigServiceURL"), server->url(QStringLiteral("/ck")).toString()}}));
        return QCoro::waitFor(PublicCloudClient(*settings).fetch(network));
    }

    // The index counts from zero over all requests since init(), not since the latest fetch().
    QJsonObject requestBody(int index) const {
        return QJsonDocument::fromJson(server->requests.at(index).body).object();
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(server->listen());
        network = CappedHttp::makeNetwork(server.get());
    }
    void cleanup() { server.reset(); }

    void settings_data() {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<bool>("present");
        const QString container = QStringLiteral("QuillfenPublicConfigContainerIdentifier");
        QTest::newRow("complete") << QVariantMap() << true;
        // The identifier must start with iCloud in exactly this case and have more than one part
        // after it. An underscore or an empty last part is refused too.
        QTest::newRow("one part") << QVariantMap{{container, QStringLiteral("iCloud.app")}} << false;
        QTest::newRow("lower case") << QVariantMap{{container, QStringLiteral("icloud.top.app")}} << false;
        QTest::newRow("underscore") << QVariantMap{{container, QStringLiteral("iCloud.top.my_app")}} << false;
        QTest::newRow("trailing dot") << QVariantMap{{container, QStringLiteral("iCloud.top.app.")}} << false;
        // The setting must be spelt Production, although the request path carries it in lower
        // case.
        QTest::newRow("environment in lower case")
            << QVariantMap{{QStringLiteral("QuillfenPublicConfigEnvironment"), QStringLiteral("production")}} << false;
        QTest::newRow("no token") << QVariantMap{{QStringLiteral("QuillfenPublicConfigAPIToken"), QVariant()}} << false;
        // The container is read under the second prefix while environment and token keep the
        // first, so one set of settings may mix both.
        QTest::newRow("only the second prefix")
            << QVariantMap{{container, QVariant()},
                           {QStringLiteral("SelvanePublicConfigContainerIdentifier"),
                            QStringLiteral("iCloud.top.example.app")}}
            << true;
        QTest::newRow("plain http elsewhere")
            << QVariantMap{{QStringLiteral("QuillfenPublicConfigServiceURL"), QStringLiteral("http://ck.example")}}
            << false;
    }
    void settings() {
        QFETCH(QVariantMap, changes);
        QFETCH(bool, present);
        QCOMPARE(PublicCloudSettings::fromInfo(info(changes)).has_value(), present);
    }

    void recordConversion_data() {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<std::optional<PublicConfigurationError>>("expected");
        const auto invalid = std::optional<Error>(Error::invalidData);
        QTest::newRow("valid") << QJsonObject() << std::optional<Error>();
        // A JSON true, a fraction and a text must not be turned into the number 1; the version has
        // to be a whole number already.
        QTest::newRow("schema true") << QJsonObject{{QStringLiteral("schemaVersion"), true}} << invalid;
        QTest::newRow("schema 1.5") << QJsonObject{{QStringLiteral("schemaVersion"), 1.5}} << invalid;
        QTest::newRow("schema text") << QJsonObject{{QStringLiteral("schemaVersion"), QStringLiteral("1")}} << invalid;
        // Version 2 is well formed but not supported, and so gets an error of its own, unlike the
        // malformed versions above.
        QTest::newRow("schema 2") << QJsonObject{{QStringLiteral("schemaVersion"), 2}}
                                  << std::optional<Error>(Error::unsupportedSchema);
        QTest::newRow("revision 0") << QJsonObject{{QStringLiteral("revision"), 0}} << invalid;
        // This record breaks two rules. Schema 2 alone would give unsupportedSchema, so getting
        // invalidData proves that the size, one byte past 65536, is checked before the version.
        QTest::newRow("products 65537 bytes checked first")
            << QJsonObject{{QStringLiteral("schemaVersion"), 2},
                           {QStringLiteral("productsJSON"), QString(65537, QLatin1Char(' '))}}
            << invalid;
        // The website may be absent, as in the valid row, but a value of the wrong type still
        // fails the whole record.
        QTest::newRow("website of another kind") << QJsonObject{{QStringLiteral("websiteURL"), 5}} << invalid;
        QTest::newRow("product without enabled")
            << QJsonObject{{QStringLiteral("productsJSON"),
                            QStringLiteral(R"([{"id":"a","name":"A","url":"","sortOrder":1}])")}}
            << invalid;
        QTest::newRow("another config key")
            << QJsonObject{{QStringLiteral("configKey"), QStringLiteral("v2")}} << invalid;
    }
    void recordConversion() {
        QFETCH(QJsonObject, changes);
        QFETCH(std::optional<PublicConfigurationError>, expected);
        const PublicFetchResult result = PublicCloudClient::fromRecord(record(changes));
        QCOMPARE(result.failure.error, expected);
        // The result holds a value exactly when no error is expected, so a failed record never
        // yields a partly filled configuration.
        QCOMPARE(result.value.has_value(), !expected);
        if (result.value) {
            // The default record has no websiteURL and its product no English summary. Both come
            // out as empty strings instead of failing the record.
            QCOMPARE(result.value->websiteURL, QString());
            QCOMPARE(result.value->products.first().summaryEn, QString());
        }
    }

    void fetchesTheOneRecord() {
        server->enqueue(Response::json(200, answer({record()})));
        const PublicFetchResult result = fetch();
        QVERIFY(result.value);
        QCOMPARE(result.value->authorName, QStringLiteral("Loopback Author"));
        QCOMPARE(server->requests.size(), 1);
        const auto& request = server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The path /ck of the service URL is kept and the query path is added to it; the token
        // travels in the query string, not in the path.
        QCOMPARE(request.path(), QByteArray("/ck/database/1/iCloud.top.example.app/production/public/records/query"));
        QCOMPARE(QUrlQuery(QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1)))
                     .queryItemValue(QStringLiteral("ckAPIToken")),
                 QStringLiteral("secret-token"));
        // Two records are asked for although one is wanted, because a limit of one would hide a
        // duplicate.
        QCOMPARE(requestBody(0).value(QStringLiteral("resultsLimit")).toInt(), 2);
    }

    void recordCountsOtherThanOneFail() {
        // Two records already settle that there is a duplicate, so the marker is not followed and
        // one request is enough.
        server->enqueue(Response::json(200, answer({record(), record()}, QStringLiteral("more"))));
        QCOMPARE(fetch().failure.error, std::optional(Error::missingOrDuplicateRecord));
        QCOMPARE(server->requests.size(), 1);

        // One record with a marker may still have a duplicate on the next page. The client then
        // asks for what is left of its limit, 2 - 1 = 1, and hands the marker back. The server
        // still holds the request of the first half, so the total is 1 + 2 = 3 and the second page
        // has index 2.
        server->enqueue(Response::json(200, answer({record()}, QStringLiteral("m1"))));
        server->enqueue(Response::json(200, answer({record()})));
        QCOMPARE(fetch().failure.error, std::optional(Error::missingOrDuplicateRecord));
        QCOMPARE(server->requests.size(), 3);
        QCOMPARE(requestBody(2).value(QStringLiteral("resultsLimit")).toInt(), 1);
        QCOMPARE(requestBody(2).value(QStringLiteral("continuationMarker")).toString(), QStringLiteral("m1"));
    }

    // A service that pages on without giving anything is asked for no more than the two pages two
    // records can take; the fetch fails, so the store backs off. Each service here would answer
    // hundreds of pages.
    void pagingWithoutEndFails_data() {
        QTest::addColumn<bool>("recordFirst");
        QTest::addColumn<bool>("newMarkers");
        QTest::addColumn<int>("requests");
        // An empty page with a marker ends the fetch at once, whether or not later markers would
        // differ.
        QTest::newRow("no record, the same marker each time") << false << false << 1;
        QTest::newRow("no record, a new marker each time") << false << true << 1;
        // A first page with one record earns a second request. That page brings no record, so the
        // fetch stops there, with a repeated marker as well as with a new one.
        QTest::newRow("a record, then its marker again") << true << false << 2;
        QTest::newRow("a record, then pages past the two it can take") << true << true << 2;
    }
    void pagingWithoutEndFails() {
        QFETCH(bool, recordFirst);
        QFETCH(bool, newMarkers);
        if (recordFirst) {
            server->enqueue(Response::json(200, answer({record()}, QStringLiteral("m0"))));
        }
        // Numbering starts at 1, so that the new markers differ from the m0 of the first page.
        // With 300 answers queued, a low request count means that the client stopped by itself and
        // did not run out of answers.
        for (int i = 1; i <= 300; ++i) {
            server->enqueue(Response::json(200, answer({}, newMarkers ? QStringLiteral("m%1").arg(i) : "m0")));
        }
        const PublicFetchResult result = fetch();
        QTEST(int(server->requests.size()), "requests");
        QVERIFY(!result.value);
        QCOMPARE(result.failure.error, std::optional(Error::invalidData));
    }

    // However slowly a service answers, a fetch ends by its deadline over all its pages: the second
    // page's head is still dripping when the connection is closed.
    void aDrippingServiceEndsTheFetchByItsDeadline() {
        const QByteArray first = answer({record()}, QStringLiteral("m0"));
        // The dripped bytes contain no blank line, so the head never ends and this page cannot
        // complete. The test relies on the deadline of 1500 ms to stop it.
        const QByteArray dripped = "HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(3000, 'x');
        server->enqueue(Response::json(200, first));
        server->enqueue(Response::drip(dripped, 10));
        auto settings = PublicCloudSettings::fromInfo(
            info({{QStringLiteral("QuillfenPublicConfigServiceURL"), server->url(QStringLiteral("/ck")).toString()}}));
        const PublicFetchResult result =
            QCoro::waitFor(PublicCloudClient(*settings).fetch(network, std::chrono::milliseconds(1500)));
        QVERIFY(!result.value);
        QCOMPARE(server->requests.size(), 2);
        // The server may notice the closed connection only after the fetch has returned, so this
        // waits for up to five seconds.
        QVERIFY(QTest::qWaitFor([this] { return server->openConnections() == 0; }, 5000));
        // Fewer bytes than both answers together means that the second one was cut off on the way,
        // not sent to its end.
        QVERIFY2(server->bodyBytesSent < first.size() + dripped.size(),
                 qPrintable(QStringLiteral("%1 bytes sent").arg(server->bodyBytesSent)));
    }

    void serviceErrorsCarryTheirRetryHint() {
        const QJsonObject perRecord{{QStringLiteral("serverErrorCode"), QStringLiteral("THROTTLED")},
                                    {QStringLiteral("retryAfter"), 120}};
        // The error comes inside a 200 answer, in the place of a record. The failure then names no
        // configuration error and carries just the wait of 120 seconds.
        server->enqueue(Response::json(200, answer({perRecord})));
        PublicFetchResult result = fetch();
        QVERIFY(!result.value);
        QVERIFY(!result.failure.error);
        QCOMPARE(result.failure.retryAfter, std::optional<double>(120));

        // Here the body gives no wait, so the 7200 seconds can only come from the header.
        Response busy = Response::json(503, R"({"serverErrorCode":"TRY_AGAIN_LATER"})");
        busy.headers.append(LoopbackHttpServer::Header("Retry-After", "7200"));
        server->enqueue(busy);
        result = fetch();
        QCOMPARE(result.failure.retryAfter, std::optional<double>(7200));
    }

    // A wait of less than nothing, or of no number, is no hint.
    void retryHintsThatAskForNothingAreDropped_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("negative in the error")
            << QByteArray(R"({"serverErrorCode":"THROTTLED","retryAfter":-30})") << QByteArray();
        QTest::newRow("negative header") << QByteArray(R"({"serverErrorCode":"THROTTLED"})") << QByteArray("-30");
        QTest::newRow("header not a number") << QByteArray(R"({"serverErrorCode":"THROTTLED"})") << QByteArray("nan");
    }
    void retryHintsThatAskForNothingAreDropped() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, header);
        Response busy = Response::json(503, body);
        // An empty column stands for no header at all, which leaves the body as the only source of
        // a hint.
        if (!header.isEmpty()) {
            busy.headers.append(LoopbackHttpServer::Header("Retry-After", header));
        }
        server->enqueue(busy);
        const PublicFetchResult result = fetch();
        QVERIFY(!result.value);
        QCOMPARE(result.failure.retryAfter, std::optional<double>());
    }

    void anOversizedAnswerFails() {
        // The body is one byte longer than the client accepts. The failure carries no hint, as the
        // service asked for no wait.
        server->enqueue(Response::oversized(PublicCloudClient::maximumResponseBytes + 1, false));
        const PublicFetchResult result = fetch();
        QVERIFY(!result.value);
        QVERIFY(!result.failure.retryAfter);
    }
};

QUILLFEN_TEST(PublicCloudClientTest)
#include "PublicCloudClientTest.moc"
