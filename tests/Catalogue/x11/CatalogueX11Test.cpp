/*
 * Runs the application as a child process and judges it from outside, by the cache file it writes,
 * the requests the loopback server has counted and the windows it shows. initTestCase() must come
 * first, because start() writes the server's address into a settings overlay that the child is
 * pointed to by an environment variable. Both starts share one home folder and one request list,
 * and the second start depends on what the first left there.
 */
#include "Platform/x11/X11TestSupport.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray catalogueAnswer() {
    // Each field's value is wrapped in an object of its own, as {"value": 1} for the schema
    // version. productsJSON is a string that holds JSON, not an array.
    const auto field = [](const QJsonValue& value) { return QJsonObject{{QStringLiteral("value"), value}}; };
    const QJsonObject record{{QStringLiteral("recordType"), QStringLiteral("PublicAppConfig")},
                             {QStringLiteral("fields"),
                              QJsonObject{{QStringLiteral("configKey"), field(QStringLiteral("public-catalog-v1"))},
                                          {QStringLiteral("schemaVersion"), field(1)},
                                          {QStringLiteral("revision"), field(2)},
                                          {QStringLiteral("authorName"), field(QStringLiteral("Loopback Author"))},
                                          {QStringLiteral("productsJSON"), field(QStringLiteral("[]"))}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("records"), QJsonArray{record}}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The real program against a catalogue served on the loopback interface: the first start fetches
// and caches it, a second start within the day fetches nothing, and the About pane opens on it.
class CatalogueX11Test : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so the second process finds the first one's cache.
    QTemporaryDir home;
    LoopbackHttpServer server;

    // Must agree with the data folder that appEnvironment(home) gives the program, or the wait for
    // the cache runs out.
    QString cacheFile() const { return home.filePath(QStringLiteral("data/Norvash/public-configuration.json")); }

    void start(QProcess& app) {
        const QString overlay = home.filePath(QStringLiteral("info.json"));
        QFile file(overlay);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(QJsonObject{{QStringLiteral("QuillfenPublicConfigContainerIdentifier"),
                                       QStringLiteral("iCloud.top.example.app")},
                                      {QStringLiteral("QuillfenPublicConfigEnvironment"), QStringLiteral("Production")},
                                      {QStringLiteral("QuillfenPublicConfigAPIToken"), QStringLiteral("test-token")},
                                      {QStringLiteral("QuillfenPublicConfigServiceURL"), server.url().toString()}})
                .toJson());
        // Closing flushes the overlay, which must be complete before the child reads it.
        file.close();
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("QUILLFEN_INFO_OVERRIDE"), overlay);
        app.setProcessEnvironment(env);
        // The child's output goes straight to the test's own, so no pipe has to be drained.
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH));
        QVERIFY(app.waitForStarted(5000));
    }

    static void stop(QProcess& app) {
        // terminate() only asks the process to end, so the wait is needed before another instance
        // starts.
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(server.listen());
        // Set before any start, so that the first request already finds an answer.
        server.fallback = LoopbackHttpServer::Response::json(200, catalogueAnswer());
    }

    void firstStartCachesSecondStartDoesNotFetch() {
        QProcess first;
        start(first);
        QVERIFY2(waitFor([this] { return QFile::exists(cacheFile()); }), "no cache written");
        QCOMPARE(server.requests.size(), 1);
        // The token comes from the overlay, so this also shows that the override reached the
        // program.
        QVERIFY(server.requests.first().target.contains("ckAPIToken=test-token"));
        QFile cache(cacheFile());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QVERIFY(cache.readAll().contains("Loopback Author"));
        // Masked to the group and other read bits, which must both be clear.
        QCOMPARE(cache.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        stop(first);

        QProcess second;
        start(second);
        // A request that must not happen can't be waited for, so the program is given time to send
        // one.
        QTest::qWait(2500);
        // The About pane asks the store again when it is shown; the cache is fresh, so nothing goes out.
        QVERIFY2(!openBar().isEmpty(), "the bar did not open");
        QVERIFY(pressKeys(QStringLiteral("ctrl+comma")));
        // The settings open on their first pane; the previous pane is About once they have the keyboard.
        QVERIFY2(!waitUntilKeyed([] { return visibleWindowTitled(QStringLiteral("General")); }).isEmpty(),
                 "the settings did not take the keyboard");
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+Tab")));
        QVERIFY(waitFor([] { return !visibleWindowTitled(QStringLiteral("About")).isEmpty(); }));
        QTest::qWait(1500);
        // Still 1 counted from the first start, as the list isn't cleared in between.
        QCOMPARE(server.requests.size(), 1);
        // A program that had crashed would send nothing either, so it must still be running.
        QCOMPARE(second.state(), QProcess::Running);
        stop(second);
    }
};

QUILLFEN_TEST(CatalogueX11Test)
#include "CatalogueX11Test.moc"
