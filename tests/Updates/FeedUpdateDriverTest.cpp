#include "FeedUpdateDriver.h"
#include "LoopbackHttpServer.h"
#include "MemoryUserDefaults.h"
#include "SignedFeed.h"
#include "TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Response = LoopbackHttpServer::Response;

} // namespace

Q_DECLARE_METATYPE(UpdaterError)

class FeedUpdateDriverTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LoopbackHttpServer> server;
    QTemporaryDir downloads;
    KeyPair key;
    QByteArray archive = QByteArray("the archive bytes ").repeated(100);
    MemoryUserDefaults defaults;
    QStringList shown;
    bool accept = true;

    std::unique_ptr<FeedUpdateDriver> driver(const QByteArray& publicKey) {
        FeedUpdateDriver::Interface ui;
        ui.upToDate = [this](const QString&) { shown.append(QStringLiteral("up to date")); };
        ui.offer = [this](const UpdateFeedItem& item, const QString&) {
            shown.append(QStringLiteral("offer ") + item.displayVersion);
            return accept;
        };
        ui.downloaded = [this](const QString& path) {
            shown.append(QStringLiteral("saved ") + QFileInfo(path).fileName());
        };
        ui.failed = [this](const UpdaterError& error) { shown.append(QStringLiteral("failed %1").arg(error.code)); };
        DirectUpdateConfiguration configuration{server->url(QStringLiteral("/feed.xml")),
                                                QString::fromLatin1(publicKey.toBase64())};
        auto made =
            std::make_unique<FeedUpdateDriver>(configuration, QStringLiteral("5"), &defaults, ui, downloads.path());
        made->start();
        return made;
    }

    void serve(const QByteArray& feed, const QByteArray& feedSignature, const QByteArray& archiveBody) {
        server->route("/feed.xml", Response::text(200, feed, "application/rss+xml"));
        server->route("/feed.xml.sig", Response::text(200, feedSignature.toBase64()));
        server->route("/Quillfen-2.0.tar.gz", Response::text(200, archiveBody, "application/gzip"));
    }

    bool archiveRequested() const {
        return std::any_of(server->requests.cbegin(), server->requests.cend(),
                           [](const auto& r) { return r.path() == "/Quillfen-2.0.tar.gz"; });
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(server->listen());
        shown.clear();
        accept = true;
        QDir(downloads.path()).removeRecursively();
    }

    void signatures_data() {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("fetchesArchive");
        QTest::newRow("good") << QString() << 0 << true;
        QTest::newRow("tampered feed") << QStringLiteral("feed") << int(UpdaterError::feedSignatureInvalid) << false;
        QTest::newRow("tampered archive")
            << QStringLiteral("archive") << int(UpdaterError::archiveSignatureInvalid) << true;
        QTest::newRow("wrong key") << QStringLiteral("key") << int(UpdaterError::feedSignatureInvalid) << false;
    }
    void signatures() {
        QFETCH(QString, tamper);
        QFETCH(int, error);
        QFETCH(bool, fetchesArchive);
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        const QByteArray feedSignature = key.sign(feed);
        QByteArray served = archive;
        if (tamper == QLatin1StringView("feed")) {
            feed.replace("version=\"7\"", "version=\"8\"");
        } else if (tamper == QLatin1StringView("archive")) {
            served[3] = 'X';
        }
        serve(feed, feedSignature, served);
        auto updater = driver(tamper == QLatin1StringView("key") ? KeyPair().publicKey : key.publicKey);
        const auto result = QCoro::waitFor(updater->run(true));
        QCOMPARE(result ? result->code : 0, error);
        QCOMPARE(archiveRequested(), fetchesArchive);
        const QString saved = QDir(downloads.path()).filePath(QStringLiteral("Quillfen-2.0.tar.gz"));
        QCOMPARE(QFileInfo::exists(saved), error == 0);
        if (error == 0) {
            QCOMPARE(shown, (QStringList{QStringLiteral("offer 2.0"), QStringLiteral("saved Quillfen-2.0.tar.gz")}));
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), archive);
        } else {
            QVERIFY(!shown.contains(QStringLiteral("offer 2.0")) || fetchesArchive);
            QCOMPARE(shown.last(), QStringLiteral("failed %1").arg(error));
        }
    }

    void upToDateAndDeclinedSaveNothing() {
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive), QStringLiteral("5"));
        serve(feed, key.sign(feed), archive);
        auto updater = driver(key.publicKey);
        QCOMPARE(QCoro::waitFor(updater->run(true))->code, int(UpdaterError::noUpdate));
        QCOMPARE(shown, QStringList{QStringLiteral("up to date")});

        feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        serve(feed, key.sign(feed), archive);
        accept = false;
        QCOMPARE(QCoro::waitFor(updater->run(true))->code, int(UpdaterError::declined));
        QVERIFY(!archiveRequested());
    }

    void theArchiveIsCappedAtItsAnnouncedLength() {
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        const QByteArray feed = feedFor(archiveURL, archive.size() - 10, key.sign(archive));
        serve(feed, key.sign(feed), archive);
        auto updater = driver(key.publicKey);
        const auto result = QCoro::waitFor(updater->run(true));
        QVERIFY(result);
        QCOMPARE(result->code, int(UpdaterError::feedRefused));
        QVERIFY(QDir(downloads.path()).isEmpty());
    }

    void diagnosticCodes_data() {
        QTest::addColumn<UpdaterError>("error");
        QTest::addColumn<QString>("code");
        QTest::newRow("1001") << UpdaterError{1001, {}} << QString();
        QTest::newRow("4007") << UpdaterError{4007, {}} << QString();
        QTest::newRow("4008") << UpdaterError{4008, {}} << QString();
        QTest::newRow("5") << UpdaterError{5, {}} << QStringLiteral("configuration");
        QTest::newRow("1002") << UpdaterError{1002, {}} << QStringLiteral("invalid_response");
        QTest::newRow("3001") << UpdaterError{3001, {}} << QStringLiteral("invalid_token");
        QTest::newRow("4010") << UpdaterError{4010, {}} << QStringLiteral("storage");
        QTest::newRow("4013") << UpdaterError{4013, {}} << QStringLiteral("failed");
        QTest::newRow("0 with time-out") << UpdaterError{0, QNetworkReply::TimeoutError} << QStringLiteral("timeout");
        QTest::newRow("transfer refused")
            << UpdaterError{5000, QNetworkReply::ConnectionRefusedError} << QStringLiteral("connection");
    }
    void diagnosticCodes() {
        QFETCH(UpdaterError, error);
        QFETCH(QString, code);
        QCOMPARE(FeedUpdateDriver::diagnosticCode(error).value_or(QString()), code);
    }

    void parsesOnlyCompleteEnclosures() {
        const QByteArray signature = QByteArray(64, 's').toBase64();
        const QByteArray xml =
            "<rss><channel>"
            "<item><enclosure url=\"https://u.example/a.tar.gz\" length=\"10\" version=\"3\" signature=\"" +
            signature +
            "\"/></item>"
            "<item><enclosure url=\"http://u.example/b.tar.gz\" length=\"10\" version=\"4\" signature=\"" +
            signature +
            "\"/></item>"
            "<item><enclosure url=\"https://u.example/c.tar.gz\" length=\"0\" version=\"5\" signature=\"" +
            signature + "\"/></item></channel></rss>";
        const auto items = UpdateFeed::parse(xml);
        QVERIFY(items);
        QCOMPARE(items->size(), 1);
        QCOMPARE(items->first().version, QStringLiteral("3"));
        QVERIFY(!UpdateFeed::parse("<html><body/></html>"));
        QVERIFY(!UpdateFeed::parse("<rss><channel>"));
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 1);
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("2"), QStringLiteral("2.0")), 0);
    }
};

QUILLFEN_TEST(FeedUpdateDriverTest)
#include "FeedUpdateDriverTest.moc"
