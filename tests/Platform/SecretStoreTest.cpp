#include "SecretStore.h"
#include "Offline/MemoryInfoDictionary.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "X11/KeychainSecretStore.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QUuid>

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
QUILLFEN_TEST(SecretStoreKeyringTest)
QUILLFEN_TEST(SecretStoreWithoutBusTest)
#include "SecretStoreTest.moc"
