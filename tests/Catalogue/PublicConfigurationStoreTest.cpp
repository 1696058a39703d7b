/*
 * Tests when PublicConfigurationStore accepts its cache file, fetches again, backs off or refuses
 * what it fetched. Harness supplies what the store depends on: a cache path in a temporary folder,
 * a clock that stands still until a test moves it, and a loader that takes queued answers. A test
 * plants a cache or queues answers, makes the store, calls refresh() and compares status, value
 * and load count. One test goes through the real cloud client and a loopback server instead of the
 * loader.
 */
#include "Catalogue/PublicConfigurationStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

Q_DECLARE_METATYPE(PublicConfiguration)

namespace {

const PublicCloudSettings production{QStringLiteral("iCloud.top.example.app"), QStringLiteral("Production"),
                                     QStringLiteral("token"), QUrl(QStringLiteral("https://ck.example"))};

// Only revision and author vary. That is enough to make two catalogues with the same revision but
// different content, which the revision rule has to tell apart.
PublicConfiguration catalogue(qint64 revision, const QString& author = QStringLiteral("Fetched Author")) {
    return {1, revision, author, QString(), QStringLiteral("Bio"), QString(), {}};
}

const QDateTime start(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// A clock the test moves, and a loader that answers from a queue and counts its calls.
struct Harness {
    QTemporaryDir dir;
    QDateTime now = start;
    int loads = 0;
    QList<PublicFetchResult> answers;

    QString cacheFile() const { return dir.filePath(QStringLiteral("Norvash/public-configuration.json")); }

    // The clock and the loader capture this, so the harness must outlive its stores. The tests
    // declare it before the store, and it is therefore destroyed after it.
    std::unique_ptr<PublicConfigurationStore> make(std::optional<PublicCloudSettings> settings = production) {
        return std::make_unique<PublicConfigurationStore>(
            settings, cacheFile(), [this] { return now; },
            [this]() -> QCoro::Task<PublicFetchResult> {
                ++loads;
                // With no answer queued, the result has no value and the store counts a failure.
                // The back-off test gets its failures this way.
                co_return answers.isEmpty() ? PublicFetchResult{} : answers.takeFirst();
            });
    }

    void writeCache(const QByteArray& bytes) {
        // The store makes this folder itself when it saves, but a test that plants a cache before
        // any save has to create it.
        QDir().mkpath(QFileInfo(cacheFile()).absolutePath());
        QFile file(cacheFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray cacheBytes(const QString& identity, double fetchedAt, const PublicConfiguration& value) {
        return QJsonDocument(QJsonObject{{QStringLiteral("identity"), identity},
                                         {QStringLiteral("fetchedAt"), fetchedAt},
                                         {QStringLiteral("value"), value.toJson()}})
            .toJson(QJsonDocument::Compact);
    }
};

// Cache times count seconds from the start of 2001 in UTC, not from 1970. The two starts lie
// 978,307,200 seconds apart, so that number with a minus sign means the first moment of 1970.
double referenceSeconds(const QDateTime& time) {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).msecsTo(time) / 1000.0;
}

void refresh(PublicConfigurationStore& store, bool force) {
    QCoro::waitFor(store.refresh(force));
}

} // namespace

class PublicConfigurationStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutSettingsNothingIsReadOrFetched() {
        Harness h;
        // The cache is valid and a minute old, and the refresh is forced. Only the missing
        // settings can explain that neither the file nor the loader is used.
        h.writeCache(Harness::cacheBytes(production.identity(), referenceSeconds(start.addSecs(-60)), catalogue(3)));
        auto store = h.make(std::nullopt);
        refresh(*store, true);
        QCOMPARE(h.loads, 0);
        QCOMPARE(store->value(), PublicConfiguration::bundled());
        QVERIFY(!store->status());
    }

    void cacheIsAcceptedOnlyWhenItFits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const double hourAgo = referenceSeconds(start.addSecs(-3600));
        const QByteArray good = Harness::cacheBytes(production.identity(), hourAgo, catalogue(3));
        QTest::newRow("good") << good << true;
        // Padded with spaces, which JSON allows, to the exact limit and one past it.
        QTest::newRow("262144 bytes") << good + QByteArray(262144 - good.size(), ' ') << true;
        QTest::newRow("262145 bytes") << good + QByteArray(262145 - good.size(), ' ') << false;
        // The identity ties a cache to the settings it was fetched with, so a catalogue from
        // Development is not shown under Production.
        QTest::newRow("other environment")
            << Harness::cacheBytes(QStringLiteral("iCloud.top.example.app|Development|public-catalog-v1"), hourAgo,
                                   catalogue(3))
            << false;
        // The clock stands at start when the store is made, so this cache claims to come from the
        // future.
        QTest::newRow("one second ahead")
            << Harness::cacheBytes(production.identity(), referenceSeconds(start.addSecs(1)), catalogue(3)) << false;
        QTest::newRow("revision 0") << Harness::cacheBytes(production.identity(), hourAgo, catalogue(0)) << false;
        // An author of one space makes the catalogue invalid; a cached value is checked like a
        // fetched one, not taken as it is.
        QTest::newRow("invalid catalogue")
            << Harness::cacheBytes(production.identity(), hourAgo, catalogue(3, QStringLiteral(" "))) << false;
        QTest::newRow("not json") << QByteArray("{") << false;
        // Times no clock gave, far beyond what a 64-bit count of milliseconds holds.
        QTest::newRow("fetched 1e300 s after")
            << Harness::cacheBytes(production.identity(), 1e300, catalogue(3)) << false;
        // Converting a double outside the range of a 64-bit integer is undefined in C++, so such a
        // time has to be refused while it is still a double.
        QTest::newRow("fetched 1e300 s before")
            << Harness::cacheBytes(production.identity(), -1e300, catalogue(3)) << false;
        // This is one second before 1970 and the next row is its first second. That one is
        // accepted although it is decades old: age decides whether to fetch again, not whether the
        // cache is read.
        QTest::newRow("fetched before 1970")
            << Harness::cacheBytes(production.identity(), -978'307'201.0, catalogue(3)) << false;
        QTest::newRow("fetched in 1970") << Harness::cacheBytes(production.identity(), -978'307'200.0, catalogue(3))
                                         << true;
    }
    void cacheIsAcceptedOnlyWhenItFits() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        Harness h;
        h.writeCache(bytes);
        auto store = h.make();
        // The bundled configuration has revision 0, so a 0 here shows that the store fell back to
        // it.
        QCOMPARE(store->value().revision, accepted ? 3 : 0);
        QCOMPARE(store->lastUpdated().has_value(), accepted);
    }

    void aFreshCacheIsNotRefetchedUnlessForced() {
        Harness h;
        // Two hours count as fresh. The revision test uses a cache of 90000 seconds, or 25 hours,
        // when it needs one that is fetched again without force.
        h.writeCache(Harness::cacheBytes(production.identity(), referenceSeconds(start.addSecs(-7200)), catalogue(3)));
        auto store = h.make();
        refresh(*store, false);
        QCOMPARE(h.loads, 0);
        // A refresh that is skipped because the cache is fresh leaves the status unset.
        QVERIFY(!store->status());
        h.answers = {{catalogue(4), {}}};
        refresh(*store, true);
        QCOMPARE(h.loads, 1);
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::saved));
        QCOMPARE(store->value().revision, 4);
    }

    void aSuccessIsWrittenOwnerOnlyAndReadByTheNextStart() {
        Harness h;
        h.answers = {{catalogue(1), {}}};
        auto store = h.make();
        QSignalSpy values(store.get(), &PublicConfigurationStore::valueChanged);
        refresh(*store, false);
        QCOMPARE(values.size(), 1);
        QCOMPARE(store->value().authorName, QStringLiteral("Fetched Author"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(h.cacheFile()).constData(), &info), 0);
        // The mask keeps the permission bits alone: 0600 lets the owner read and write and gives
        // group and others nothing.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // An hour later a second store starts from the file alone. The answer queue is empty by
        // now, so its value can only come from the cache, and lastUpdated gives the time of the
        // fetch, not of this start.
        h.now = start.addSecs(3600);
        auto next = h.make();
        QCOMPARE(next->value(), catalogue(1));
        QCOMPARE(next->lastUpdated(), std::optional(start));
        refresh(*next, false);
        QCOMPARE(h.loads, 1);
    }

    void forcedRequestsWithinAMinuteWait() {
        Harness h;
        h.answers = {{catalogue(1), {}}};
        auto store = h.make();
        refresh(*store, true);
        // Thirty seconds after a success, an unforced refresh finds a fresh value and leaves the
        // status at saved. The forced one falls within the minute, so it reports waiting and loads
        // nothing.
        h.now = start.addSecs(30);
        refresh(*store, false);
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::saved));
        refresh(*store, true);
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::waiting));
        QCOMPARE(h.loads, 1);
    }

    void failuresBackOff() {
        Harness h;
        auto store = h.make();
        // The wait doubles with each failure and stops at an hour: the seventh would be 60 * 64 =
        // 3840 seconds and becomes 3600.
        const QList<qint64> expected{60, 120, 240, 480, 960, 1920, 3600, 3600};
        for (qint64 delay : expected) {
            refresh(*store, true);
            QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::failed));
            const int loads = h.loads;
            // A second before the wait ends, even a forced refresh loads nothing. The clock then
            // moves to the exact end, where the next round must load again.
            h.now = h.now.addSecs(delay - 1);
            refresh(*store, true);
            QCOMPARE(h.loads, loads);
            h.now = h.now.addSecs(1);
        }
        // A success resets the count: the next failure waits a minute again.
        h.answers = {{catalogue(1), {}}};
        refresh(*store, true);
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::saved));
        // A minute after the success this refresh finds no answer and fails. Had the count not
        // been reset, the next wait would be an hour; instead 60 seconds are enough for another
        // load.
        h.now = h.now.addSecs(60);
        refresh(*store, true);
        h.now = h.now.addSecs(60);
        const int loads = h.loads;
        refresh(*store, true);
        QCOMPARE(h.loads, loads + 1);
    }

    // Through the cloud client, a service that answers every query with an empty page and a marker
    // is asked once: the refresh fails, and nothing more is asked before the back-off ends.
    void aServicePagingWithoutEndIsAskedOnceAndBacksOff() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        for (int i = 0; i < 300; ++i) {
            server.enqueue(LoopbackHttpServer::Response::json(200, R"({"records":[],"continuationMarker":"m"})"));
        }
        PublicCloudSettings settings = production;
        settings.serviceURL = server.url(QStringLiteral("/ck"));
        Harness h;
        // No loader is passed here, so the store fetches through the cloud client with these
        // settings.
        PublicConfigurationStore store(settings, h.cacheFile(), [&h] { return h.now; });
        refresh(store, false);
        QCOMPARE(store.status(), std::optional(PublicConfigurationStore::Status::failed));
        QVERIFY(!store.isRefreshing());
        QCOMPARE(server.requests.size(), 1);
        // The first failure waits 60 seconds. At 59 even force sends nothing, and at 60 an
        // unforced refresh sends the second request.
        h.now = start.addSecs(59);
        refresh(store, true);
        QCOMPARE(server.requests.size(), 1);
        h.now = start.addSecs(60);
        refresh(store, false);
        QCOMPARE(server.requests.size(), 2);
    }

    void theServiceRetryHintLengthensTheWait() {
        Harness h;
        // The failure holds no error, just a hint of 7200 seconds, which outweighs the 60 of a
        // first failure.
        h.answers = {{std::nullopt, {std::nullopt, 7200.0}}};
        auto store = h.make();
        refresh(*store, true);
        h.now = start.addSecs(7199);
        refresh(*store, true);
        QCOMPARE(h.loads, 1);
        h.now = start.addSecs(7200);
        refresh(*store, true);
        QCOMPARE(h.loads, 2);
    }

    // A hint is honoured up to a day; one beyond any 64-bit count of milliseconds blocks no longer
    // than that, and a negative one asks for nothing beyond the back-off.
    void theServiceRetryHintIsBounded_data() {
        QTest::addColumn<double>("hint");
        QTest::addColumn<qint64>("wait");
        // The wait is the longer of the back-off and the hint, with the hint cut to 86,400
        // seconds. Two days, 172,800, thus become one, and -3600 leaves the 60 seconds of a first
        // failure.
        QTest::newRow("7200 s") << 7200.0 << qint64(7200);
        QTest::newRow("two days") << 172'800.0 << qint64(86'400);
        QTest::newRow("1e16 s") << 1e16 << qint64(86'400);
        QTest::newRow("1e300 s") << 1e300 << qint64(86'400);
        QTest::newRow("-3600 s") << -3600.0 << qint64(60);
    }
    void theServiceRetryHintIsBounded() {
        QFETCH(double, hint);
        QFETCH(qint64, wait);
        Harness h;
        h.answers = {{std::nullopt, {std::nullopt, hint}}};
        auto store = h.make();
        refresh(*store, true);
        QCOMPARE(h.loads, 1);
        // Trying one second before the end and then the end itself pins the wait to the exact
        // second.
        h.now = start.addSecs(wait - 1);
        refresh(*store, true);
        QCOMPARE(h.loads, 1);
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::waiting));
        h.now = start.addSecs(wait);
        refresh(*store, true);
        QCOMPARE(h.loads, 2);
    }

    void revisionRule_data() {
        QTest::addColumn<PublicConfiguration>("fetched");
        QTest::addColumn<bool>("saved");
        QTest::newRow("older") << catalogue(5) << false;
        // The same revision may arrive again if its content is identical. Changed content needs a
        // higher revision, or the refresh fails and the cached catalogue stays.
        QTest::newRow("same, identical") << catalogue(6) << true;
        QTest::newRow("same, changed") << catalogue(6, QStringLiteral("Other")) << false;
        QTest::newRow("newer") << catalogue(7) << true;
    }
    void revisionRule() {
        QFETCH(PublicConfiguration, fetched);
        QFETCH(bool, saved);
        Harness h;
        h.writeCache(Harness::cacheBytes(production.identity(), referenceSeconds(start.addSecs(-90000)), catalogue(6)));
        h.answers = {{fetched, {}}};
        auto store = h.make();
        QSignalSpy values(store.get(), &PublicConfigurationStore::valueChanged);
        refresh(*store, false);
        QCOMPARE(store->status(), std::optional(saved ? PublicConfigurationStore::Status::saved
                                                      : PublicConfigurationStore::Status::failed));
        QCOMPARE(store->value(), saved ? fetched : catalogue(6));
        // The signal tells of a changed value, not of a finished refresh: the identical revision 6
        // is saved without one, and revision 7 sends one.
        QCOMPARE(values.size(), saved && fetched.revision != 6 ? 1 : 0);
    }

    void anUnwritableCacheFailsTheRefresh() {
        Harness h;
        // A file where the folder should be.
        QFile blocker(h.dir.filePath(QStringLiteral("Norvash")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        h.answers = {{catalogue(1), {}}};
        auto store = h.make();
        refresh(*store, false);
        // The fetch itself worked, but the folder cannot be created where a file has its name. The
        // fetched value is then dropped as well, so the store shows no catalogue that the next
        // start could not read.
        QCOMPARE(store->status(), std::optional(PublicConfigurationStore::Status::failed));
        QCOMPARE(store->value(), PublicConfiguration::bundled());
    }
};

QUILLFEN_TEST(PublicConfigurationStoreTest)
#include "PublicConfigurationStoreTest.moc"
