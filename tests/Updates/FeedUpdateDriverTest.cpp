/*
 * Runs a FeedUpdateDriver against an HTTP server on the loopback interface and checks three
 * results: the error it returns, the calls it makes to the user interface and the files left in
 * the download folder. A test builds a feed with feedFor(), signs it, hands feed, signature and
 * archive to serve(), then gets a started driver from driver(). init() has to run first, since the
 * server it creates supplies the addresses used in both the feed and the configuration. The last
 * tests need no network: they call the signature, parsing and version functions of UpdateFeed and
 * the driver's diagnostic codes directly.
 */
#include "Updates/FeedUpdateDriver.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"
#include "Updates/SignedFeed.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

using Response = LoopbackHttpServer::Response;

// Adds the group order to S: the same point equation holds, but the signature is not the canonical one.
QByteArray withUnreducedScalar(QByteArray signature) {
    // Least significant byte first, the order in which the loop below carries from one byte to the
    // next.
    static const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    // S is the second half of the signature, so the signature must hold at least 64 bytes. A
    // reduced S is below the order, so the sum stays below twice the order, still fits in 32 bytes
    // and leaves no carry after the last one.
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // Without the cast, a byte of 0x80 or more would count as negative where char is signed.
        // For example 0xf0 + 0xed gives 0x1dd: 0xdd is stored and 1 is carried.
        const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + order[i] + carry;
        signature[32 + i] = char(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

} // namespace

// Lets UpdaterError be a column type in diagnosticCodes_data(). It has to stand outside any
// namespace and before that use.
Q_DECLARE_METATYPE(UpdaterError)

class FeedUpdateDriverTest : public QObject {
    Q_OBJECT
private:
    // Replaced before every test and data row, so its routes and its list of requests start
    // afresh. Addresses must therefore be built inside the test, after init().
    std::unique_ptr<LoopbackHttpServer> server;
    QTemporaryDir downloads;
    KeyPair key;
    // 18 bytes repeated 100 times: 1,800 bytes, the size the length and pacing tests below work
    // from.
    QByteArray archive = QByteArray("the archive bytes ").repeated(100);
    // Not reset by init(), so one object serves the drivers of all tests.
    MemoryUserDefaults defaults;
    // What the driver told the user interface, in order, as short texts. Tests compare the whole
    // list, so an extra or missing call fails them too.
    QStringList shown;
    // The answer the offer callback gives; false plays a user who declines.
    bool accept = true;

    // Returns a started driver for installed version "5", so a feed with version "5" has nothing
    // new and "7" is an update. The key is passed raw and encoded here, which lets a test hand in
    // one that does not match the feed. The callbacks write to this object's members, so the
    // driver must not outlive the test object.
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
        // Having nothing new is not reported here: run() returns noUpdate for it, but the
        // interface gets only the upToDate call.
        ui.failed = [this](const UpdaterError& error) { shown.append(QStringLiteral("failed %1").arg(error.code)); };
        DirectUpdateConfiguration configuration{server->url(QStringLiteral("/feed.xml")),
                                                QString::fromLatin1(publicKey.toBase64())};
        auto made =
            std::make_unique<FeedUpdateDriver>(configuration, QStringLiteral("5"), &defaults, ui, downloads.path());
        made->start();
        return made;
    }

    // The signature is passed apart from the feed so that a test can serve a pair that does not
    // match. Tests that need one odd answer call this first and then set that route again.
    void serve(const QByteArray& feed, const QByteArray& feedSignature, const QByteArray& archiveBody) {
        server->route("/feed.xml", Response::text(200, feed, "application/rss+xml"));
        server->route("/feed.xml.sig", Response::text(200, feedSignature.toBase64()));
        server->route("/Quillfen-2.0.tar.gz", Response::text(200, archiveBody, "application/gzip"));
    }

    // Every file in the download folder, hidden ones too.
    QStringList downloaded() const { return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Looks at all requests since init(), so after two runs a false answer covers both.
    bool archiveRequested() const {
        return std::any_of(server->requests.cbegin(), server->requests.cend(),
                           [](const auto& r) { return r.path() == "/Quillfen-2.0.tar.gz"; });
    }

private Q_SLOTS:
    // The folder itself is removed, not just emptied. A test that wants a file there beforehand
    // must create the folder again, while the others leave that to the driver.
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
        // Tells apart when a signature is checked: a bad feed signature must stop the run before
        // the archive is asked for, while a bad archive signature can only show after the
        // download.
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
        // Both signatures are made over the untouched bytes; the changes below come afterwards, so
        // the signatures no longer match.
        QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        const QByteArray feedSignature = key.sign(feed);
        QByteArray served = archive;
        if (tamper == QLatin1StringView("feed")) {
            // Version 8 is still newer than the installed 5, so only the signature can be the
            // reason for refusing this feed.
            feed.replace("version=\"7\"", "version=\"8\"");
        } else if (tamper == QLatin1StringView("archive")) {
            // Overwrites one byte and keeps the length, so the announced size still agrees and the
            // signature alone gives the change away.
            served[3] = 'X';
        }
        serve(feed, feedSignature, served);
        auto updater = driver(tamper == QLatin1StringView("key") ? KeyPair().publicKey : key.publicKey);
        const auto result = QCoro::waitFor(updater->run(true));
        // run() returns an empty result on success, which the table writes as 0.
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
            // With a bad feed signature the user must not even see the offer. With a bad archive
            // the offer has already been made, and the failure follows it.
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

        // The same driver runs again on a replaced feed, now with a newer version, so this also
        // shows that a second run reads the feed anew.
        feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        serve(feed, key.sign(feed), archive);
        accept = false;
        QCOMPARE(QCoro::waitFor(updater->run(true))->code, int(UpdaterError::declined));
        QVERIFY(!archiveRequested());
    }

    // The feed announces 1,790 bytes while the server sends 1,800. The archive's signature is
    // valid for the full body, so the refusal comes from the length and not from the signature.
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

    // However slowly the server sends, a check ends by its deadline with a time-out, and the check
    // can be made again; a partly fetched archive leaves nothing behind.
    void aTrickleEndsAtTheDeadline_data() {
        QTest::addColumn<QByteArray>("slowPath");
        QTest::newRow("feed") << QByteArray("/feed.xml");
        QTest::newRow("feed signature") << QByteArray("/feed.xml.sig");
        QTest::newRow("archive") << QByteArray("/Quillfen-2.0.tar.gz");
    }
    void aTrickleEndsAtTheDeadline() {
        QFETCH(QByteArray, slowPath);
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        const QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        serve(feed, key.sign(feed), archive);
        // The same bytes serve() would send, including the base64 form of the signature, so a row
        // differs from a good run only in its pace.
        const QByteArray body = slowPath == "/feed.xml"       ? feed
                                : slowPath == "/feed.xml.sig" ? key.sign(feed).toBase64()
                                                              : archive;
        // A byte every 200 ms keeps the idle time-out from ever firing: minutes for the whole body.
        server->route(slowPath, Response::trickle(body, 200));
        auto updater = driver(key.publicKey);
        // The shortest slow body is the signature: 88 base64 characters, 17.6 s at one byte per
        // 200 ms. The 1.5 s deadline therefore strikes before any of the three bodies is complete.
        updater->feedDeadline = std::chrono::milliseconds(1500);
        updater->archiveDeadline = std::chrono::milliseconds(1500);
        QStringList codes;
        // An error without a diagnostic code is recorded as an empty string, so it still shows up
        // in the comparison below.
        updater->aborted = [&codes](const UpdaterError& error) {
            codes.append(FeedUpdateDriver::diagnosticCode(error).value_or(QString()));
        };
        updater->checkForUpdates();
        // The check must count as running as soon as checkForUpdates() returns; otherwise the wait
        // below would end at once and prove nothing.
        QVERIFY(!updater->canCheckForUpdates());
        QVERIFY2(QTest::qWaitFor([&] { return updater->canCheckForUpdates(); }, 15000), "the check never ended");
        QCOMPARE(codes, QStringList{QStringLiteral("timeout")});
        // The interface gets the general transfer error, while the diagnostic code above names the
        // time-out.
        QCOMPARE(shown.last(), QStringLiteral("failed %1").arg(int(UpdaterError::transfer)));
        QVERIFY2(downloaded().isEmpty(), qPrintable(downloaded().join(QLatin1Char(' '))));
    }

    // A newer release offered only over plain http to another machine cannot be fetched safely:
    // the check says so instead of reporting that there is nothing new.
    void aNewerReleaseOverPlainHttpIsReportedUnusable_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("error");
        QTest::newRow("newer") << QStringLiteral("7") << int(UpdaterError::archiveAddressInsecure);
        // Same plain http address, but nothing newer: the version decides first, so the address is
        // not complained about.
        QTest::newRow("the installed one") << QStringLiteral("5") << int(UpdaterError::noUpdate);
    }
    void aNewerReleaseOverPlainHttpIsReportedUnusable() {
        QFETCH(QString, version);
        QFETCH(int, error);
        const QUrl elsewhere(QStringLiteral("http://updates.example.org/Quillfen-2.0.tar.gz"));
        const QByteArray feed = feedFor(elsewhere, archive.size(), key.sign(archive), version);
        serve(feed, key.sign(feed), archive);
        auto updater = driver(key.publicKey);
        const auto result = QCoro::waitFor(updater->run(true));
        QVERIFY(result);
        QCOMPARE(result->code, error);
        QCOMPARE(shown, QStringList{error == int(UpdaterError::noUpdate) ? QStringLiteral("up to date")
                                                                         : QStringLiteral("failed %1").arg(error)});
        // Having nothing new is an ordinary outcome and has no diagnostic code.
        QCOMPARE(FeedUpdateDriver::diagnosticCode(*result).value_or(QString()),
                 error == int(UpdaterError::noUpdate) ? QString() : QStringLiteral("invalid_response"));
    }

    // A file already in the download folder under the archive's name is the user's: it stays as it
    // is, and each later download takes the next free numbered name.
    void aDownloadNeverReplacesAFile() {
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        const QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        serve(feed, key.sign(feed), archive);
        // init() removed the folder, and opening a file for writing does not create it.
        QVERIFY(QDir().mkpath(downloads.path()));
        QFile mine(QDir(downloads.path()).filePath(QStringLiteral("Quillfen-2.0.tar.gz")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own file");
        mine.close();
        auto updater = driver(key.publicKey);
        // Two runs of one driver: the first finds the plain name taken and saves as (2), the
        // second finds both taken and saves as (3). The number goes before the whole ".tar.gz",
        // not just before ".gz".
        QVERIFY(!QCoro::waitFor(updater->run(true)));
        QVERIFY(!QCoro::waitFor(updater->run(true)));
        QCOMPARE(shown.filter(QStringLiteral("saved ")),
                 (QStringList{QStringLiteral("saved Quillfen-2.0 (2).tar.gz"),
                              QStringLiteral("saved Quillfen-2.0 (3).tar.gz")}));
        // Sorted by name, where a space comes before a dot, so the numbered files precede the
        // plain one. The full list also shows that no temporary file stayed behind.
        QCOMPARE(downloaded(),
                 (QStringList{QStringLiteral("Quillfen-2.0 (2).tar.gz"), QStringLiteral("Quillfen-2.0 (3).tar.gz"),
                              QStringLiteral("Quillfen-2.0.tar.gz")}));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the user's own file"));
        for (const QString& name :
             {QStringLiteral("Quillfen-2.0 (2).tar.gz"), QStringLiteral("Quillfen-2.0 (3).tar.gz")}) {
            QFile copy(QDir(downloads.path()).filePath(name));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), archive);
        }
    }

    // The saved name comes from the feed, so it is kept to plain characters and to the folder.
    void theSavedNameIsSafe_data() {
        QTest::addColumn<QByteArray>("archivePath");
        QTest::addColumn<QByteArray>("shortVersion");
        QTest::addColumn<QString>("saved");
        // The address has no file name, so the name is built from the version. Each slash and the
        // line break become an underscore, which leaves the dots harmless within a single file
        // name.
        QTest::newRow("version climbing out") << QByteArray("/") << QByteArray("../../evil&#10;name")
                                              << QStringLiteral("Quillfen-.._.._evil_name.archive");
        // The address does have a usable last part, so it is kept, with the decoded line break and
        // space each turned into an underscore.
        QTest::newRow("line break and space in the address")
            << QByteArray("/dl/Quill%0Afen%20v2.tar.gz") << QByteArray("2.0") << QStringLiteral("Quill_fen_v2.tar.gz");
        // A name that starts with a dot is not used at all; the name built from the version takes
        // its place.
        QTest::newRow("hidden name") << QByteArray("/dl/.profile") << QByteArray("2.0")
                                     << QStringLiteral("Quillfen-2.0.archive");
    }
    void theSavedNameIsSafe() {
        QFETCH(QByteArray, archivePath);
        QFETCH(QByteArray, shortVersion);
        QFETCH(QString, saved);
        // Keeps only scheme, host and port of the server's address and appends the path as
        // written, so its percent escapes reach the feed unchanged.
        const QUrl archiveURL(server->url().toString(QUrl::RemovePath) + QString::fromLatin1(archivePath),
                              QUrl::StrictMode);
        QByteArray feed = feedFor(archiveURL, archive.size(), key.sign(archive));
        // Replaced before the feed is signed, so the signature covers the odd version and the run
        // gets as far as saving.
        feed.replace("shortVersion=\"2.0\"", "shortVersion=\"" + shortVersion + "\"");
        serve(feed, key.sign(feed), archive);
        server->route(archivePath, Response::text(200, archive, "application/gzip"));
        auto updater = driver(key.publicKey);
        QVERIFY(!QCoro::waitFor(updater->run(true)));
        QCOMPARE(downloaded(), QStringList{saved});
    }

    // The archive is written to the disk as it arrives, never gathered whole in memory first.
    void anArchiveIsOnDiskWhileItArrives() {
        const QUrl archiveURL = server->url(QStringLiteral("/Quillfen-2.0.tar.gz"));
        const qint64 size = 4 * 1024 * 1024;
        // The archive never arrives whole, so its signature is not reached and may belong to other
        // data.
        const QByteArray feed = feedFor(archiveURL, size, key.sign("unused"));
        serve(feed, key.sign(feed), archive);
        // Announces 4 MiB, sends 2 MiB and then goes quiet with the connection open, which holds
        // the download at a known point.
        server->route("/Quillfen-2.0.tar.gz", Response::cutOff(Response::Ending::stall, size / 2, size));
        auto updater = driver(key.publicKey);
        // Long enough for the wait below to see the first half on disk, and the only thing that
        // ends the stalled download.
        updater->archiveDeadline = std::chrono::seconds(3);
        updater->checkForUpdates();
        // Adds up hidden files too, so the partial file is counted whatever its name.
        const auto onDisk = [this] {
            qint64 bytes = 0;
            for (const QFileInfo& file : QDir(downloads.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
                bytes += file.size();
            }
            return bytes;
        };
        // Exactly half, not merely something: every byte received so far must be in the file while
        // the download is still open. The wait runs the event loop, which the driver needs to make
        // progress.
        QVERIFY2(QTest::qWaitFor([&] { return onDisk() == size / 2; }, 10000), qPrintable(QString::number(onDisk())));
        QVERIFY(QTest::qWaitFor([&] { return updater->canCheckForUpdates(); }, 15000));
        QVERIFY2(downloaded().isEmpty(), qPrintable(downloaded().join(QLatin1Char(' '))));
    }

    // Checking a signature piece by piece answers as checking it whole does, as strictly.
    void aSignatureChecksPieceByPiece_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("holds");
        QTest::newRow("empty") << 0 << 1 << QString() << true;
        QTest::newRow("one byte") << 1 << 1 << QString() << true;
        // 1,000,003 bytes in pieces of 4,093 make 244 full pieces and a last one of 1,311, so the
        // data ends in the middle of a piece.
        QTest::newRow("odd pieces") << 1'000'003 << 4093 << QString() << true;
        QTest::newRow("a byte changed") << 1'000'003 << 65536 << QStringLiteral("data") << false;
        QTest::newRow("another key") << 1000 << 7 << QStringLiteral("key") << false;
        QTest::newRow("S not reduced") << 1000 << 7 << QStringLiteral("scalar") << false;
        QTest::newRow("short signature") << 1000 << 7 << QStringLiteral("short") << false;
    }
    // Puts the same data, signature and key to the whole-array, stream and file checks, which must
    // all give the row's answer.
    void aSignatureChecksPieceByPiece() {
        QFETCH(int, size);
        QFETCH(int, piece);
        QFETCH(QString, change);
        QFETCH(bool, holds);
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) {
            // Repeatable filler. The shifted part makes neighbouring blocks of 256 bytes differ:
            // byte 1 is 131, byte 257 is 130.
            data[i] = char((i * 131) ^ (i >> 8));
        }
        QByteArray signature = key.sign(data);
        QByteArray publicKey = key.publicKey;
        if (change == QLatin1StringView("data")) {
            // Flips one bit after signing, at byte 500,001 of the large row. That lies in the
            // eighth piece of 65,536, so a stream that looked only at its first or last piece
            // would miss it.
            data[size / 2] = char(data[size / 2] ^ 1);
        } else if (change == QLatin1StringView("key")) {
            publicKey = KeyPair().publicKey;
        } else if (change == QLatin1StringView("scalar")) {
            signature = withUnreducedScalar(signature);
        } else if (change == QLatin1StringView("short")) {
            // Leaves 63 bytes. The stream must still accept data after being given such a
            // signature, and answer false at the end.
            signature.chop(1);
        }
        QCOMPARE(UpdateFeed::verify(data, signature, publicKey), holds);
        UpdateFeed::SignatureStream stream(signature, publicKey);
        // With no data the loop adds nothing, and holds() must still confirm the signature of the
        // empty message. The minimum shortens the last piece, since sliced() must not reach past
        // the end.
        for (int at = 0; at < size; at += piece) {
            stream.add(QByteArrayView(data).sliced(at, std::min(piece, size - at)));
        }
        QCOMPARE(stream.holds(), holds);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(data);
        // Closing writes out buffered data before verifyFile() opens the file by name; the file
        // itself lasts until the object is destroyed.
        file.close();
        QCOMPARE(UpdateFeed::verifyFile(file.fileName(), signature, publicKey), holds);
    }

    void diagnosticCodes_data() {
        // The codes are plain numbers and not enumerators, so renumbering UpdaterError does not
        // quietly carry these rows along. The second field is the network error, which decides the
        // answer in the last two rows.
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

    // Of three items only the first survives: the second has a plain http address on another host,
    // the third a length of 0.
    void parsesOnlyCompleteEnclosures() {
        // Has the length of a signature but signs nothing; parsing accepts it, so verification is
        // a separate step.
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
        // A foreign root element and a feed that breaks off both give no result at all, which
        // differs from a feed with no usable items.
        QVERIFY(!UpdateFeed::parse("<html><body/></html>"));
        QVERIFY(!UpdateFeed::parse("<rss><channel>"));
        // Parts compare as numbers: 10 is above 9, although as text "1.10" would sort before
        // "1.9". On the next line a missing part counts as zero.
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 1);
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("2"), QStringLiteral("2.0")), 0);
    }
};

QUILLFEN_TEST(FeedUpdateDriverTest)
#include "FeedUpdateDriverTest.moc"
