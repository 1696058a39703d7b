#include "Platform/SecretStore.h"
#include "Platform/Offline/MemoryInfoDictionary.h"
#include "Platform/X11/KeychainSecretStore.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <csignal>

namespace {

// What run-isolated.sh set up: "running" (--keyring), "none" (--no-bus), else unknown.
QByteArray keyringMode() {
    return qgetenv("QUILLFEN_TEST_KEYRING");
}

QString uniqueService() {
    return QStringLiteral("top.tavrine.quillfen.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The secret as the Secret Service itself gives it to another client.
QByteArray lookUpWithSecretTool(const QString& service, const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), account});
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

// Where a plain-text fallback would write its settings.
QString configHome() {
    return qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

} // namespace

class SecretStoreNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serviceNameComesFromTheIdentifier_data() {
        QTest::addColumn<QVariant>("identifier");
        QTest::addColumn<QString>("expected");
        QTest::newRow("identifier") << QVariant(QStringLiteral("top.tavrine.quillfen"))
                                    << QStringLiteral("top.tavrine.quillfen.model-api-key");
        QTest::newRow("missing") << QVariant() << QStringLiteral("local.norvash.app.model-api-key");
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("local.norvash.app.model-api-key");
        QTest::newRow("not text") << QVariant(42) << QStringLiteral("local.norvash.app.model-api-key");
    }

    void serviceNameComesFromTheIdentifier() {
        QFETCH(QVariant, identifier);
        QFETCH(QString, expected);
        MemoryInfoDictionary info;
        if (identifier.isValid()) {
            info.entries.insert(QStringLiteral("CFBundleIdentifier"), identifier);
        }
        QCOMPARE(SecretStore::serviceName(info, QStringLiteral("model-api-key")), expected);
    }
};

// A bus daemon of the test's own, which starts only the services given to it and which the test
// can freeze as a wedged bus would be.
class PrivateBus {
public:
    explicit PrivateBus(const QStringList& startable = {}) {
        QDir().mkpath(folder.filePath(QStringLiteral("services")));
        for (const QString& name : startable) {
            writeFile(folder.filePath(QStringLiteral("services/%1.service").arg(name)),
                      QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(name).toUtf8());
        }
        const QString config = folder.filePath(QStringLiteral("bus.conf"));
        writeFile(config,
                  QStringLiteral("<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                                 "<servicedir>%1/services</servicedir><policy context=\"default\">"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                 "</policy></busconfig>")
                      .arg(folder.path())
                      .toUtf8());
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000)) {
            address = QString::fromUtf8(daemon.readLine().trimmed());
        }
    }
    ~PrivateBus() {
        for (const QString& name : std::as_const(names)) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (daemon.state() == QProcess::Running) {
            ::kill(pid_t(daemon.processId()), SIGCONT);
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
    // A new connection to the bus; its name, empty when it could not connect.
    QString connect() {
        const QString name = QStringLiteral("private-bus-%1").arg(names.size());
        names.append(name);
        return QDBusConnection::connectToBus(address, name).isConnected() ? name : QString();
    }
    void freeze() { ::kill(pid_t(daemon.processId()), SIGSTOP); }

    QTemporaryDir folder;
    QProcess daemon;
    QString address;
    QStringList names;
};

// What a failed keyring operation asks the bus: whether a keyring is there at all.
class SecretStoreBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyringOnBus_data() {
        QTest::addColumn<QString>("owned");
        QTest::addColumn<QString>("startable");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("expected");
        const QString secrets = QStringLiteral("org.freedesktop.secrets");
        const QString other = QStringLiteral("org.example.Other");
        QTest::newRow("nothing there") << QString() << QString() << false << false;
        QTest::newRow("secret service running") << secrets << QString() << false << true;
        QTest::newRow("secret service startable") << QString() << secrets << false << true;
        QTest::newRow("wallet running") << QStringLiteral("org.kde.kwalletd6") << QString() << false << true;
        QTest::newRow("other services only") << other << other << false << false;
        // A bus that never answers cannot tell: the keyring may be there and failing.
        QTest::newRow("wedged bus") << QString() << QString() << true << true;
    }

    void keyringOnBus() {
        QFETCH(QString, owned);
        QFETCH(QString, startable);
        QFETCH(bool, frozen);
        QFETCH(bool, expected);
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            QSKIP("needs dbus-daemon");
        }
        PrivateBus bus(startable.isEmpty() ? QStringList() : QStringList{startable});
        QVERIFY2(!bus.address.isEmpty(), "the private bus did not start");
        const QString asker = bus.connect();
        QVERIFY(!asker.isEmpty());
        if (!owned.isEmpty()) {
            const QString owner = bus.connect();
            QVERIFY(!owner.isEmpty());
            QVERIFY(QDBusConnection(owner).registerService(owned));
        }
        if (frozen) {
            bus.freeze();
        }
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);
        QCoro::Task<bool> asking = KeychainSecretStore::keyringOnBus(asker);
        // On a wedged bus the question is on its way, not answered in the caller's stack: the main
        // thread goes on. (A live bus's answer may already be in when the caller looks.)
        if (frozen) {
            QVERIFY(!asking.isReady());
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(std::move(asking)), expected);
        // Given up long before the bus's own 25 s.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        if (frozen) {
            QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
        }
    }
};

// Against GNOME Keyring on a private bus: run-isolated.sh --keyring (ctest tst_platform_keyring).
class SecretStoreKeyringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (keyringMode() != "running") {
            QSKIP("needs a keyring on the private bus: run-isolated.sh --keyring");
        }
    }

    void secretsRoundTripThroughTheSecretService() {
        KeychainSecretStore store;
        const QString service = uniqueService();
        const QString account = QStringLiteral("https://api.example.org/v1/chat/completions");
        QCOMPARE(QCoro::waitFor(store.read(service, account)), SecretReadResult{});

        const QString secret = QStringLiteral("sk-tëst 🔑 key");
        QCOMPARE(QCoro::waitFor(store.write(service, account, secret)), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.read(service, account)), (SecretReadResult{secret, std::nullopt}));
        // The item is the keyring's, where other clients find it, and in no file of ours.
        QCOMPARE(lookUpWithSecretTool(service, account), secret.toUtf8());
        QVERIFY(!foundInFiles(configHome(), secret.toUtf8()));

        // Replacing keeps one item; other accounts and services are separate.
        QCOMPARE(QCoro::waitFor(store.write(service, account, QStringLiteral("second"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.read(service, account)).secret, QStringLiteral("second"));
        QCOMPARE(QCoro::waitFor(store.read(service, QStringLiteral("https://other.example.org/"))).secret, QString());
        QCOMPARE(QCoro::waitFor(store.read(uniqueService(), account)).secret, QString());

        QCOMPARE(QCoro::waitFor(store.remove(service, account)), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.read(service, account)), SecretReadResult{});
        // Removing what is not there is no failure.
        QCOMPARE(QCoro::waitFor(store.remove(service, account)), std::nullopt);
    }
};

// Without any session bus: run-isolated.sh --no-bus (ctest tst_platform_nobus).
class SecretStoreWithoutBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (keyringMode() != "none") {
            QSKIP("needs a run without a session bus: run-isolated.sh --no-bus");
        }
    }

    void noKeyringReadsAsNoKeyAndRefusesWrites() {
        KeychainSecretStore store;
        const QString service = uniqueService();
        const QString account = QStringLiteral("https://api.example.org/v1/chat/completions");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(store.read(service, account)), SecretReadResult{});
        QCOMPARE(QCoro::waitFor(store.write(service, account, QStringLiteral("sk-plain"))),
                 std::optional(SecretStoreError::unavailable));
        QCOMPARE(QCoro::waitFor(store.remove(service, account)), std::nullopt);
        // The answer comes at once; nobody is left waiting on a keyring that is not there.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // Never a plain-text fallback.
        QVERIFY(!foundInFiles(configHome(), "sk-plain"));
        QVERIFY(!foundInFiles(QDir::homePath(), "sk-plain"));
        QVERIFY(SecretStore::describe(SecretStoreError::unavailable).contains(QLatin1String("keyring")));
    }
};

QUILLFEN_TEST(SecretStoreNameTest)
QUILLFEN_TEST(SecretStoreBusTest)
QUILLFEN_TEST(SecretStoreKeyringTest)
QUILLFEN_TEST(SecretStoreWithoutBusTest)
#include "SecretStoreTest.moc"
