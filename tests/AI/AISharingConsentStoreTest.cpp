/*
 * Checks how AISharingConsentStore remembers what the user has agreed to share with an AI
 * endpoint, and when a stored agreement is enough for a new request. Scopes are approved and then
 * asked about through the store, while the stored JSON array is read separately to check what was
 * written and in which order. A store answers from the grants it holds in memory, so a test that
 * supplies a raw document must put it in the settings before constructing the store. The scope's
 * own endpoint normalisation is tested first, because grants are matched by endpoint.
 */
#include "AI/AISharingConsentStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Lets the data tables hold whole scopes as column values.
Q_DECLARE_METATYPE(AISharingScope)

namespace {

const QString key = QStringLiteral("selvane.aiSharingConsent.v1");
// Already in the form that AISharingScope::make produces, with "/chat/completions" after the base
// URL, so hand-built scopes and made ones can be compared.
const QString api = QStringLiteral("https://api.example.org/v1/chat/completions");

// A limit of nullopt means no limit and is the widest scope, while 0 is the narrowest. The
// arguments are in a different order from the members, which begin with the endpoint and end with
// the limit.
AISharingScope scope(std::optional<qint64> limit = std::nullopt, bool images = false, bool preferences = false,
                     const QString& endpoint = api) {
    return {endpoint, images, preferences, limit};
}

// Goes through make so that its normalisation is what gets compared. A refused configuration gives
// a marker text in place of an endpoint.
QString endpointOf(const QString& baseURL, const QString& systemPrompt = {}) {
    ModelConfiguration configuration;
    configuration.baseURL = baseURL;
    configuration.model = QStringLiteral("m");
    configuration.systemPrompt = systemPrompt;
    const ModelResult<AISharingScope> made = AISharingScope::make(configuration, false);
    return made ? made->endpoint : QStringLiteral("<refused>");
}

// Reads the settings directly, not through the store. An absent key gives an empty array, so a
// size of 0 also covers nothing stored.
QJsonArray storedGrants(const MemoryUserDefaults& defaults) {
    return QJsonDocument::fromJson(defaults.stored.value(key).toByteArray()).array();
}

} // namespace

class AISharingConsentStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scopeEndpointsAreNormalised_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("host case") << "https://API.Example.org/v1"
                                   << "https://api.example.org/v1" << true;
        // 443 is the default port of https, so writing it out names the same endpoint.
        QTest::newRow("explicit 443") << "https://api.example.org:443/v1"
                                      << "https://api.example.org/v1" << true;
        QTest::newRow("explicit 80 on loopback") << "http://localhost:80/v1"
                                                 << "http://localhost/v1" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8080/v1"
                                    << "http://127.0.0.1:8081/v1" << false;
        // The default port of http is 80, so 443 is a real difference here and must not be
        // dropped.
        QTest::newRow("443 on http stays") << "http://localhost:443/v1"
                                           << "http://localhost/v1" << false;
        QTest::newRow("other path") << "https://api.example.org/v2"
                                    << "https://api.example.org/v1" << false;
        // Case is ignored in the host but counts in the path.
        QTest::newRow("path case") << "https://api.example.org/V1"
                                   << "https://api.example.org/v1" << false;
    }

    void scopeEndpointsAreNormalised() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(endpointOf(first) == endpointOf(second), same);
        // Two refused addresses would both give the marker and so compare as equal; this keeps
        // such a row from passing.
        QVERIFY(endpointOf(first) != QLatin1String("<refused>"));
    }

    void scopeTakesTheConfigurationsSharing() {
        ModelConfiguration configuration;
        configuration.baseURL = QStringLiteral("https://api.example.org:443/v1/");
        configuration.model = QStringLiteral("m");
        configuration.systemPrompt = QStringLiteral("   ");
        configuration.historyTurns = 3;
        const ModelResult<AISharingScope> made = AISharingScope::make(configuration, true);
        // The port 443 and the trailing slash are gone from the endpoint, and three history turns
        // have become a limit of 3.
        QCOMPARE(*made, scope(3, true, true));
        configuration.model.clear();
        QCOMPARE(AISharingScope::make(configuration, true).error(), ModelError::invalidConfiguration);
    }

    void oneGrantMustCoverTheWholeScope_data() {
        QTest::addColumn<AISharingScope>("granted");
        QTest::addColumn<AISharingScope>("asked");
        QTest::addColumn<bool>("allowed");
        // A grant covers a request when the endpoint is the same, each flag asked for was granted,
        // and the limit asked for is no higher than the granted one.
        QTest::newRow("no limit covers a limit") << scope() << scope(50) << true;
        QTest::newRow("no limit covers no limit") << scope() << scope() << true;
        QTest::newRow("6 covers 0") << scope(6) << scope(0) << true;
        QTest::newRow("6 covers 6") << scope(6) << scope(6) << true;
        QTest::newRow("6 not 7") << scope(6) << scope(7) << false;
        // Asking without a limit exceeds any number, so a grant of 6 is not enough.
        QTest::newRow("6 not unlimited") << scope(6) << scope() << false;
        QTest::newRow("images cover none") << scope({}, true) << scope() << true;
        QTest::newRow("no images not images") << scope() << scope({}, true) << false;
        QTest::newRow("preferences cover none") << scope({}, false, true) << scope() << true;
        QTest::newRow("no preferences not preferences") << scope() << scope({}, false, true) << false;
        QTest::newRow("another port asks again")
            << scope({}, false, false, QStringLiteral("http://127.0.0.1:8080/chat/completions"))
            << scope({}, false, false, QStringLiteral("http://127.0.0.1:8081/chat/completions")) << false;
    }

    void oneGrantMustCoverTheWholeScope() {
        QFETCH(AISharingScope, granted);
        QFETCH(AISharingScope, asked);
        QFETCH(bool, allowed);
        AISharingConsentStore store(std::make_shared<MemoryUserDefaults>());
        // Refused before the approval, so a later yes can only come from the grant.
        QVERIFY(!store.isAllowed(asked));
        store.approve(granted);
        QCOMPARE(store.isAllowed(asked), allowed);
    }

    void grantsAreNeverCombined() {
        const auto defaults = std::make_shared<MemoryUserDefaults>();
        AISharingConsentStore store(defaults);
        store.approve(scope({}, true, false));
        store.approve(scope({}, false, true));
        // One grant allows images and the other preferences, but neither allows both. Since
        // neither covers the other, both stay stored.
        QVERIFY(!store.isAllowed(scope({}, true, true)));
        QCOMPARE(storedGrants(*defaults).size(), 2);
    }

    void approvingReplacesOnlyTheGrantsItCovers() {
        const auto defaults = std::make_shared<MemoryUserDefaults>();
        AISharingConsentStore store(defaults);
        QSignalSpy changed(&store, &AISharingConsentStore::grantsChanged);
        const AISharingScope other = scope(2, false, false, QStringLiteral("https://other.example/chat/completions"));
        store.approve(scope(2));
        store.approve(other);
        // Covers the first grant, with 4 above 2 and preferences added, and so replaces it. The
        // grant for the other endpoint is untouched.
        store.approve(scope(4, false, true));
        store.approve(scope(1, true));
        QCOMPARE(changed.count(), 4);

        // A covered scope writes nothing, even a narrower one.
        defaults->stored.remove(key);
        // The store still holds its grants in memory, so deleting the stored value does not make
        // it forget them. Had this approval written anything, the key would be back.
        store.approve(scope(1, false, true));
        QVERIFY(!defaults->stored.contains(key));
        QCOMPARE(changed.count(), 4);

        // Replaces the grant with limit 4 and preferences, and goes to the end. What remains, in
        // order, is the other endpoint, the images grant with limit 1, and this one.
        store.approve(scope(8, false, true));
        const QJsonArray grants = storedGrants(*defaults);
        QCOMPARE(grants.size(), 3);
        QCOMPARE(AISharingScope::fromJson(grants.at(0).toObject().value(QLatin1String("scope"))), other);
        QCOMPARE(AISharingScope::fromJson(grants.at(1).toObject().value(QLatin1String("scope"))), scope(1, true));
        QCOMPARE(AISharingScope::fromJson(grants.at(2).toObject().value(QLatin1String("scope"))),
                 scope(8, false, true));
        QCOMPARE(grants.at(2).toObject().value(QLatin1String("policyVersion")).toInt(), 1);
        QVERIFY(!grants.at(2).toObject().value(QLatin1String("scope")).toObject().contains(QLatin1String("x")));
    }

    void loadingKeepsOnlyTheCurrentPolicyAndNeverWrites() {
        const auto defaults = std::make_shared<MemoryUserDefaults>();
        const QJsonObject current{{QStringLiteral("scope"), scope(3).toJson()}, {QStringLiteral("policyVersion"), 1}};
        // Its policy version is 2 where the store accepts 1, so the entry is ignored although its
        // scope would allow everything.
        const QJsonObject older{{QStringLiteral("scope"), scope({}, true, true).toJson()},
                                {QStringLiteral("policyVersion"), 2}};
        const QByteArray document = QJsonDocument(QJsonArray{older, current}).toJson(QJsonDocument::Compact);
        defaults->setValue(key, document);
        AISharingConsentStore store(defaults);
        QVERIFY(store.isAllowed(scope(3)));
        QVERIFY(!store.isAllowed(scope({}, true, true)));
        QCOMPARE(defaults->stored.value(key).toByteArray(), document);

        // Covers the loaded grant with limit 3 and replaces it. The ignored entry is not written
        // back either, which leaves one grant.
        store.approve(scope(3, true));
        QCOMPARE(storedGrants(*defaults).size(), 1);

        // A document that does not decode is no agreement, and stays until the next write; a copy
        // beside the settings outlives that write.
        const QTemporaryDir dir;
        defaults->file = dir.filePath(QStringLiteral("Quillfen.conf"));
        // Valid JSON, but the endpoint is a number where a text is needed, so it fails on decoding
        // and not on parsing.
        const QByteArray later("[{\"scope\":{\"endpoint\":1}}]");
        defaults->setValue(key, later);
        AISharingConsentStore unreadable(defaults);
        QVERIFY(!unreadable.isAllowed(scope()));
        QCOMPARE(defaults->stored.value(key).toByteArray(), later);
        const QStringList copies = QDir(dir.path()).entryList({key + QStringLiteral(".unreadable-*.json")});
        QCOMPARE(copies.size(), 1);
        // This write replaces the unreadable value in the settings with one grant; the earlier
        // bytes remain only in the copy.
        unreadable.approve(scope());
        QCOMPARE(storedGrants(*defaults).size(), 1);
        QCOMPARE(readFile(dir.filePath(copies.first())), later);
    }

    void revokeAllForgetsEverything() {
        const auto defaults = std::make_shared<MemoryUserDefaults>();
        AISharingConsentStore store(defaults);
        store.approve(scope());
        store.revokeAll();
        // Zero is the narrowest limit to ask for, so a refusal here means that no grant for this
        // endpoint is left.
        QVERIFY(!store.isAllowed(scope(0)));
        QVERIFY(!defaults->stored.contains(key));
        // A new store reads the settings afresh, which shows that the grants are gone there too
        // and not only from memory.
        QVERIFY(!AISharingConsentStore(defaults).isAllowed(scope(0)));
        // Revoking with nothing left must not bring the key back as an empty list.
        store.revokeAll();
        QVERIFY(!defaults->stored.contains(key));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in the .cpp file
// itself.
QUILLFEN_TEST(AISharingConsentStoreTest)
#include "AISharingConsentStoreTest.moc"
