#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int storedHistory = 1500;

QStringList savedTexts(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    QStringList texts;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue& clip :
             QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray()) {
            texts.append(clip[QStringLiteral("text")].toString());
        }
    }
    return texts;
}

} // namespace

// The real program started on a history of 1,500 clips with the limit in Quillfen.conf as a user
// or a damaged disk left it: the first copy keeps what the limit allows, one below what Settings
// offers too, and a limit that is no whole number, or 0 or less, removes nothing.
class HistoryLimitX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void firstCopyAfterTheStart_data() {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<int>("kept");
        QTest::newRow("a limit of 600") << QByteArray("600") << 600;
        QTest::newRow("a limit of 19, below what Settings offers") << QByteArray("19") << 19;
        for (const char* damaged : {"abc", "", "-5", "1e999", "nan", "2000 extra"}) {
            QTest::addRow("damaged \"%s\"", damaged) << QByteArray(damaged) << storedHistory + 1;
        }
    }
    void firstCopyAfterTheStart() {
        QFETCH(QByteArray, limit);
        QFETCH(int, kept);
        QTemporaryDir home;
        QJsonArray history;
        for (int n = 1; n <= storedHistory; ++n) {
            history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("stored %1").arg(n)));
        }
        QVERIFY(writeStore(home, history));
        const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nhistoryLimit=" + limit + "\n");
        file.close();

        QProcess app;
        QVERIFY(startApp(app, home));
        QVERIFY2(
            waitFor([&] { return QSettings(conf, QSettings::IniFormat).value(QStringLiteral("onboarded")) == true; }),
            "the program did not start");
        // The first copies after a start may come before the clipboard is watched: copied until kept.
        const QString copied = QStringLiteral("copied after the start");
        QVERIFY2(waitFor([&] {
                     return copyWithXclip(copied.toUtf8()) &&
                            waitFor([&] { return savedTexts(home).value(0) == copied; }, 2000);
                 }),
                 "the copy was not kept");
        app.terminate();
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitCode(), 0);

        const QStringList texts = savedTexts(home);
        QCOMPARE(texts.size(), kept);
        QCOMPARE(texts.value(kept - 1), QStringLiteral("stored %1").arg(kept - 1));
        // The stored value stays as it was until the user sets a limit.
        QCOMPARE(QSettings(conf, QSettings::IniFormat).value(QStringLiteral("historyLimit")).toByteArray(), limit);
    }
};

QUILLFEN_TEST(HistoryLimitX11Test)
#include "HistoryLimitX11Test.moc"
