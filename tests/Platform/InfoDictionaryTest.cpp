/*
 * Checks the table of entries that describes the program: those compiled in as a resource, a JSON
 * override file laid over them, and the environment variable that names this file. Most tests
 * build a ResourceInfoDictionary from explicit paths and compare its map, while others reach it
 * through the Platform services. The tests of refused overrides install their own message handler,
 * which is process-wide, and gather the log lines in the list behind capturedLog. They clear that
 * list first and put the previous handler back before checking anything.
 */
#include "Platform/InfoDictionary.h"
#include "Platform/DeploymentKeys.h"
#include "Platform/PlatformServices.h"
#include "Platform/X11/ResourceInfoDictionary.h"
#include "Support/TestRegistry.h"
#include "Util/BrandConfiguration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class InfoDictionaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compiledInDictionaryNamesTheProgram() {
        const ResourceInfoDictionary info;
        QCOMPARE(info.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("top.tavrine.quillfen"));
        QCOMPARE(info.value(QStringLiteral("CFBundleName")).toString(), QStringLiteral("Quillfen"));
        // The version shown to users and sent with reports must follow the project's version.
        QCOMPARE(info.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral(QUILLFEN_VERSION));
    }

    void offlineDictionaryStartsWithTheRealEntries() {
        const Platform::Services offline = Platform::makeOfflineServices();
        // Whole maps are compared, so an entry that the offline services added, dropped or changed
        // would fail here.
        QCOMPARE(offline.infoDictionary->dictionary(), ResourceInfoDictionary().dictionary());
    }

    void undecodableDictionaryIsEmpty_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("truncated") << QByteArray("{\"CFBundleName\": \"Quillfen\"");
        // Valid JSON is not enough: the top level has to be an object, as an array has no keys to
        // look up.
        QTest::newRow("array") << QByteArray("[\"CFBundleName\"]");
        QTest::newRow("empty") << QByteArray();
    }

    void undecodableDictionaryIsEmpty() {
        QFETCH(QByteArray, contents);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(contents);
        // Closing flushes the contents before the dictionary reads the file by name. The file
        // itself stays until the QTemporaryFile is destroyed.
        file.close();
        // This has to come before the constructor runs. It hides the expected warning and also
        // fails the test if no message matching the pattern arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("information dictionary")));
        // With only a base path given, a file that cannot be decoded yields an empty map; the
        // compiled-in entries do not step in for it.
        QVERIFY(ResourceInfoDictionary(file.fileName()).dictionary().isEmpty());
    }

    // The default build names no deployment, so analytics, the catalogue and updates send nothing.
    void defaultBuildCarriesNoDeploymentValues() {
        // The null second path means no override file, so the map holds the compiled-in entries
        // alone.
        const QVariantMap info =
            ResourceInfoDictionary(QString::fromLatin1(ResourceInfoDictionary::resourcePath), QString()).dictionary();
        for (const QLatin1StringView key :
             {DeploymentKeys::analyticsHost, DeploymentKeys::analyticsProjectKey, DeploymentKeys::privacyServiceHost,
              DeploymentKeys::publicConfigContainer, DeploymentKeys::publicConfigEnvironment,
              DeploymentKeys::publicConfigToken, DeploymentKeys::distributionChannel, DeploymentKeys::websiteHost,
              DeploymentKeys::supportEmail}) {
            QVERIFY2(!BrandConfiguration::value(QString(key), info), key.data());
        }
        // The two update keys are looked up in the map itself and not through
        // BrandConfiguration::value: they must be absent, whatever a reader would make of their
        // value.
        QVERIFY(!info.contains(QString(DeploymentKeys::updateFeedURL)));
        QVERIFY(!info.contains(QString(DeploymentKeys::updatePublicKey)));
    }

    void overrideFileAddsAndReplacesEntries() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(R"({"QuillfenAnalyticsHost": "eu.example.org", "CFBundleVersion": "7", "UpdatePublicKey": 5})");
        file.close();
        const ResourceInfoDictionary info(QString::fromLatin1(ResourceInfoDictionary::resourcePath), file.fileName());
        QCOMPARE(BrandConfiguration::value(QString(DeploymentKeys::analyticsHost), info.dictionary()),
                 QVariant(QStringLiteral("eu.example.org")));
        QCOMPARE(info.value(QStringLiteral("CFBundleVersion")), QVariant(QStringLiteral("7")));
        // Kinds are kept: the readers decide what a number under a text key means.
        QVERIFY(info.value(QStringLiteral("UpdatePublicKey")).typeId() != QMetaType::QString);
        // toInt would turn the text "5" into 5 as well, so it takes the type check above to show
        // that the number stayed a number.
        QCOMPARE(info.value(QStringLiteral("UpdatePublicKey")).toInt(), 5);
        // The override does not name this key, so its compiled-in value remains: the two sources
        // are merged entry by entry.
        QCOMPARE(info.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("top.tavrine.quillfen"));
    }

    void badOverrideFileIsIgnoredAndLogged_data() {
        QTest::addColumn<QByteArray>("contents");
        // Tells a missing file from an empty one, as both rows have empty contents.
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        // The text breaks off inside the value, so a log line that quoted its input would show the
        // marker which the last check looks for.
        QTest::newRow("truncated") << QByteArray("{\"QuillfenAnalyticsHost\": \"secret-token") << true;
        QTest::newRow("array") << QByteArray(R"(["QuillfenAnalyticsHost"])") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }

    void badOverrideFileIsIgnoredAndLogged() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("override.json"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        // A message handler is a plain function pointer, so the lambda cannot capture anything and
        // has to reach the list through a static function.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog().append(message); });
        capturedLog().clear();
        const ResourceInfoDictionary info(QString::fromLatin1(ResourceInfoDictionary::resourcePath), path);
        // The handler goes back before the first check, because a failing QCOMPARE returns at once
        // and would leave it installed for later tests. The one expected line must therefore be
        // logged by the constructor, not by the later call to dictionary().
        qInstallMessageHandler(previous);
        QCOMPARE(
            info.dictionary(),
            ResourceInfoDictionary(QString::fromLatin1(ResourceInfoDictionary::resourcePath), QString()).dictionary());
        QCOMPARE(capturedLog().size(), 1);
        QVERIFY(capturedLog().first().contains(QLatin1String("override")));
        // The file may hold tokens: the line names the file, never what is in it.
        QVERIFY(!capturedLog().first().contains(QLatin1String("secret-token")));
    }

    // The variable may name anything: only a regular file of at most 1 MiB is read. A pipe nobody
    // writes to must not hold the start, a device that never ends must not fill the memory, and
    // the log says what was refused.
    void overrideOtherThanASmallFileIsRefusedUnread_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("is not a regular file");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << QStringLiteral("is not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("is not a regular file");
        QTest::newRow("1 MiB and a byte") << QStringLiteral("large") << QStringLiteral("is larger than 1048576 bytes");
        // The limit is inclusive: 1048576 bytes are accepted and 1048577 are refused. An empty
        // refusal marks the row whose override must take effect.
        QTest::newRow("1 MiB") << QStringLiteral("limit") << QString();
    }
    void overrideOtherThanASmallFileIsRefusedUnread() {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("override.json"));
        if (kind == QLatin1StringView("pipe")) {
            // Opening a pipe for reading normally blocks until someone opens it for writing, and
            // nobody does so here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1StringView("folder")) {
            // A kind that starts with a slash, such as /dev/zero, is itself the path to read;
            // nothing is created for it.
            QVERIFY(QDir().mkpath(path));
        } else if (kind.startsWith(QLatin1Char('/'))) {
            path = kind;
        } else {
            // A good override, padded with spaces (which JSON allows) to the size wanted.
            const QByteArray json = R"({"QuillfenSupportEmail": "help@example.org"})";
            const qint64 size = ResourceInfoDictionary::maximumFileBytes + (kind == QLatin1StringView("large") ? 1 : 0);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The JSON text is 44 bytes long, so the 1 MiB row gets 1048532 spaces and the large
            // one 1048533. Both files parse to the same override, which leaves size as the only
            // ground for refusing one. The QFile is closed at the end of this branch, before the
            // reader starts.
            file.write(json + QByteArray(size - json.size(), ' '));
        }
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog().append(message); });
        capturedLog().clear();
        // The reading runs on a pool thread so that a blocked open cannot hang the test. The
        // handler then appends to the list from that thread, so the list may be read here only
        // after the result is in.
        QFuture<QVariantMap> reading = QtConcurrent::run([path] {
            return ResourceInfoDictionary(QString::fromLatin1(ResourceInfoDictionary::resourcePath), path).dictionary();
        });
        const QDeadlineTimer deadline(10000);
        while (!reading.isFinished() && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        // Noted before the pipe is released, since afterwards a reader that had been stuck looks
        // like one that simply finished.
        const bool blocked = !reading.isFinished();
        if (blocked) {
            // Lets a reader stuck opening the pipe go, so that the test reports it instead of hanging.
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        }
        // This waits for the worker, so nothing is still logging through the capturing handler
        // when the next line removes it.
        const QVariantMap info = reading.result();
        qInstallMessageHandler(previous);
        QVERIFY2(!blocked, "reading the override waited on the pipe");
        const bool applied = refusal.isEmpty();
        // The default build has no support address, so its presence tells whether the override was
        // applied.
        QCOMPARE(BrandConfiguration::value(QString(DeploymentKeys::supportEmail), info).has_value(), applied);
        QCOMPARE(capturedLog().size(), applied ? 0 : 1);
        if (!applied) {
            QVERIFY2(capturedLog().first().contains(path) && capturedLog().first().contains(refusal),
                     qPrintable(capturedLog().first()));
        }
    }

    // The variable is read when the services are made, so a deployment needs no rebuild.
    void overrideVariableReachesTheServices() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(R"({"QuillfenSupportEmail": "help@example.org"})");
        file.close();
        qputenv(ResourceInfoDictionary::overrideVariable, QFile::encodeName(file.fileName()));
        // A failing QCOMPARE leaves the function early; without the guard the variable would stay
        // set for later tests in the same process.
        const auto unset = qScopeGuard([] { qunsetenv(ResourceInfoDictionary::overrideVariable); });
        // Both sets are created here, after the variable is set, which matters because it is read
        // while they are being made.
        for (const Platform::Services& set : {Platform::makeOfflineServices(), Platform::makeDesktopServices()}) {
            QCOMPARE(BrandConfiguration::value(QString(DeploymentKeys::supportEmail), set.infoDictionary->dictionary()),
                     QVariant(QStringLiteral("help@example.org")));
        }
    }

private:
    // The list outlives each test and row, so whoever installs a capturing handler clears it
    // first. It is declared outside the slots section, so Qt Test does not run it as a test.
    static QStringList& capturedLog() {
        static QStringList lines;
        return lines;
    }
};

QUILLFEN_TEST(InfoDictionaryTest)
#include "InfoDictionaryTest.moc"
