#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/x11/AccessibleTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The clips of the store the application wrote last.
qsizetype storedHistorySize(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray().size();
}

} // namespace

// The real application on an X display: "Clear History" in the bar's More menu asks first; the bar
// stays up and keeps the keyboard whatever the answer.
class ClearHistoryX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void asksBeforeClearing_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qsizetype>("remaining");
        // Cancel is the default button: Return keeps the history, as Escape does.
        QTest::newRow("Escape") << "Escape" << qsizetype(3);
        QTest::newRow("Return") << "Return" << qsizetype(3);
        QTest::newRow("confirmed") << "shift+Tab space" << qsizetype(0);
    }
    void asksBeforeClearing() {
        QFETCH(QString, answer);
        QFETCH(qsizetype, remaining);
        QTemporaryDir home;
        QVERIFY(writeStore(home, QJsonArray{historyClip(0, QStringLiteral("text"), QStringLiteral("first")),
                                            historyClip(1, QStringLiteral("text"), QStringLiteral("second")),
                                            historyClip(2, QStringLiteral("text"), QStringLiteral("third"))}));
        QProcess app;
        // The cards are read as a screen reader reads them.
        QVERIFY(startApp(app, AccessibleTexts::readableAppEnvironment(home)));
        const QString bar = openBarOnceReady();
        QVERIFY(!bar.isEmpty());
        QVERIFY2(AccessibleTexts::waitUntilFirstCardInPlace(app.processId(), bar, QStringLiteral("Editor, ")),
                 "the bar did not come to rest");

        // More sits 37 px in from the bar's trailing edge; "Clear History" is the menu's second entry.
        const QRect geometry = windowGeometry(bar);
        const QPoint more(geometry.right() - 36, geometry.top() + 30);
        const qsizetype windowsBefore = visibleWindowsOfProcess(app.processId()).size();
        QVERIFY(clickAt(more));
        QVERIFY2(waitFor([&] { return visibleWindowsOfProcess(app.processId()).size() > windowsBefore; }),
                 "the More menu did not open");
        QVERIFY(clickAt(more + QPoint(51, 53)));
        QString question;
        QVERIFY2(waitFor([&] {
                     question = activeWindow();
                     return !question.isEmpty() && question != bar;
                 }),
                 "nothing asked");
        QCOMPARE(windowName(question), QStringLiteral("Quillfen"));
        QCOMPARE(visibleBar(), bar);

        for (const QString& key : answer.split(QLatin1Char(' '))) {
            QVERIFY(pressKeys(key));
        }
        QVERIFY2(waitFor([&bar] { return activeWindow() == bar; }), "the bar lost the keyboard");
        QTest::qWait(1000);
        QCOMPARE(visibleBar(), bar);
        QCOMPARE(activeWindow(), bar);

        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(storedHistorySize(home), remaining);
    }
};

QUILLFEN_TEST(ClearHistoryX11Test)
#include "ClearHistoryX11Test.moc"
