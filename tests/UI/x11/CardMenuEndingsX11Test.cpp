#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The text of the first clip of the history the program wrote last.
QString storedFirstText(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray history =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray();
    return history.isEmpty() ? QString() : history.first()[QStringLiteral("text")].toString();
}

} // namespace

// The real program, a card's menu chosen with the keyboard, and what happens when what it started
// ends: the text editor when the program is told to end, the desktop's mail tool when it fails.
class CardMenuEndingsX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QTemporaryDir bin;
    QProcess app;

    // The program with one text clip, and a mail tool on its PATH that answers `emailStatus`.
    bool start(int emailStatus) {
        const QJsonArray history{historyClip(0, QStringLiteral("text"), QStringLiteral("first clip")),
                                 historyClip(1, QStringLiteral("text"), QStringLiteral("second clip"))};
        if (!writeStore(home, history)) {
            return false;
        }
        QFile tool(bin.filePath(QStringLiteral("xdg-email")));
        if (!tool.open(QIODevice::WriteOnly)) {
            return false;
        }
        tool.write("#!/bin/sh\nexit " + QByteArray::number(emailStatus) + "\n");
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        return startApp(app, env);
    }

    // Right-clicks the first card and walks its menu: More is the seventh entry; in More, past the
    // conversions a text clip cannot take, Edit is the second entry and Share the fourth.
    bool chooseFromMore(const QString& bar, int entry) {
        const QStringList before = visibleWindowsOfProcess(app.processId());
        if (!clickAt(cardCentre(windowGeometry(bar).topLeft(), 1), QStringLiteral("3")) ||
            !waitFor([&] { return visibleWindowsOfProcess(app.processId()).size() > before.size(); })) {
            return false;
        }
        QTest::qWait(300);
        QStringList keys{QStringLiteral("Down")};
        for (int n = 1; n < 7; ++n) {
            keys << QStringLiteral("Down");
        }
        keys << QStringLiteral("Right");
        for (int n = 1; n < entry; ++n) {
            keys << QStringLiteral("Down");
        }
        for (const QString& key : std::as_const(keys)) {
            if (!pressKeys(key)) {
                return false;
            }
            QTest::qWait(120);
        }
        return pressKeys(QStringLiteral("Return"));
    }

    void stop() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            QVERIFY(app.waitForFinished(stepDeadlineMs));
            QCOMPARE(app.exitCode(), 0);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    // The session ends the program (a logout, a termination signal) while the editor is open: it
    // ends at once, without a question no one is there to answer, and keeps the edit.
    void anEditIsKeptWhenTheProgramIsEnded_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("edited") << true << "edited words";
        QTest::newRow("unchanged") << false << "first clip";
    }
    void anEditIsKeptWhenTheProgramIsEnded() {
        QFETCH(bool, typed);
        QFETCH(QString, stored);
        QVERIFY(start(0));
        const QString bar = openBarOnceReady();
        QVERIFY2(!bar.isEmpty(), "the bar did not open");
        QVERIFY(chooseFromMore(bar, 2));
        const QString editor =
            waitUntilKeyed([] { return visibleWindowNamed(QStringLiteral("Edit Text")); }, stepDeadlineMs);
        QVERIFY2(!editor.isEmpty(), "the editor did not open with the keyboard");
        if (typed) {
            QVERIFY(pressKeys(QStringLiteral("ctrl+a")));
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("edited words")}));
            QTest::qWait(300);
        }
        app.terminate();
        QVERIFY2(app.waitForFinished(stepDeadlineMs), "the program did not end");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(storedFirstText(home), stored);
    }

    // Share → Email on a text clip where no mail program is set up (xdg-email ends with status 3):
    // the program says so, and the bar has the keyboard again once the alert is closed.
    void aFailedShareIsTold() {
        QVERIFY(start(3));
        const QString bar = openBarOnceReady();
        QVERIFY2(!bar.isEmpty(), "the bar did not open");
        const QStringList before = visibleWindowsOfProcess(app.processId());
        QVERIFY(chooseFromMore(bar, 4));
        QVERIFY2(waitFor([&] { return visibleWindowsOfProcess(app.processId()).size() > before.size(); }),
                 "no share menu opened");
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Down")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QString alert;
        QVERIFY2(waitFor([&] {
                     alert = activeWindow();
                     return !alert.isEmpty() && alert != bar && windowName(alert) == QLatin1String("Quillfen");
                 }),
                 "the failure was not told");
        QCOMPARE(visibleBar(), bar);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY2(waitFor([&bar] { return activeWindow() == bar; }), "the bar did not get the keyboard back");
        stop();
    }
};

QUILLFEN_TEST(CardMenuEndingsX11Test)
#include "CardMenuEndingsX11Test.moc"
