#include "InfoDictionary.h"
#include "BrandConfiguration.h"
#include "DeploymentKeys.h"
#include "PlatformServices.h"
#include "TestRegistry.h"
#include "X11/ResourceInfoDictionary.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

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
        QCOMPARE(offline.infoDictionary->dictionary(), ResourceInfoDictionary().dictionary());
    }

    void undecodableDictionaryIsEmpty_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("truncated") << QByteArray("{\"CFBundleName\": \"Quillfen\"");
        QTest::newRow("array") << QByteArray("[\"CFBundleName\"]");
        QTest::newRow("empty") << QByteArray();
    }

    void undecodableDictionaryIsEmpty() {
        QFETCH(QByteArray, contents);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(contents);
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("information dictionary")));
        QVERIFY(ResourceInfoDictionary(file.fileName()).dictionary().isEmpty());
    }

    // The default build names no deployment, so analytics, the catalogue and updates send nothing.
    void defaultBuildCarriesNoDeploymentValues() {
        const QVariantMap info =
            ResourceInfoDictionary(QString::fromLatin1(ResourceInfoDictionary::resourcePath), QString()).dictionary();
        for (const QLatin1StringView key :
             {DeploymentKeys::analyticsHost, DeploymentKeys::analyticsProjectKey, DeploymentKeys::privacyServiceHost,
              DeploymentKeys::publicConfigContainer, DeploymentKeys::publicConfigEnvironment,
              DeploymentKeys::publicConfigToken, DeploymentKeys::distributionChannel, DeploymentKeys::websiteHost,
              DeploymentKeys::supportEmail}) {
            QVERIFY2(!BrandConfiguration::value(QString(key), info), key.data());
        }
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
        QCOMPARE(info.value(QStringLiteral("UpdatePublicKey")).toInt(), 5);
        QCOMPARE(info.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("top.tavrine.quillfen"));
    }

    void badOverrideFileIsIgnoredAndLogged_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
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
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog().append(message); });
        capturedLog().clear();
        const ResourceInfoDictionary info(QString::fromLatin1(ResourceInfoDictionary::resourcePath), path);
        qInstallMessageHandler(previous);
        QCOMPARE(
            info.dictionary(),
            ResourceInfoDictionary(QString::fromLatin1(ResourceInfoDictionary::resourcePath), QString()).dictionary());
        QCOMPARE(capturedLog().size(), 1);
        QVERIFY(capturedLog().first().contains(QLatin1String("override")));
        // The file may hold tokens: the line names the file, never what is in it.
        QVERIFY(!capturedLog().first().contains(QLatin1String("secret-token")));
    }

    // The variable is read when the services are made, so a deployment needs no rebuild.
    void overrideVariableReachesTheServices() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(R"({"QuillfenSupportEmail": "help@example.org"})");
        file.close();
        qputenv(ResourceInfoDictionary::overrideVariable, QFile::encodeName(file.fileName()));
        const auto unset = qScopeGuard([] { qunsetenv(ResourceInfoDictionary::overrideVariable); });
        for (const Platform::Services& set : {Platform::makeOfflineServices(), Platform::makeDesktopServices()}) {
            QCOMPARE(BrandConfiguration::value(QString(DeploymentKeys::supportEmail), set.infoDictionary->dictionary()),
                     QVariant(QStringLiteral("help@example.org")));
        }
    }

private:
    static QStringList& capturedLog() {
        static QStringList lines;
        return lines;
    }
};

QUILLFEN_TEST(InfoDictionaryTest)
#include "InfoDictionaryTest.moc"
