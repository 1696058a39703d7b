#include "InfoDictionary.h"
#include "PlatformServices.h"
#include "TestRegistry.h"
#include "X11/ResourceInfoDictionary.h"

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
};

QUILLFEN_TEST(InfoDictionaryTest)
#include "InfoDictionaryTest.moc"
