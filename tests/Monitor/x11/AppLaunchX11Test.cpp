#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program's stored "onboarded" choice, absent when it was never written.
QVariant onboarded(const QTemporaryDir& home) {
    return QSettings(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")), QSettings::IniFormat)
        .value(QStringLiteral("onboarded"));
}

// Launches the program again and waits for it to end; its exit code, or -1 when it kept running
// or crashed.
int launchAgain(const QTemporaryDir& home, const QStringList& arguments = {}) {
    QProcess later;
    if (!startApp(later, home, arguments) || !later.waitForFinished(stepDeadlineMs)) {
        later.kill();
        later.waitForFinished(5000);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

} // namespace

// The real program started more than once on one display: one copy runs, later launches open its
// bar and end; the demonstration runs beside the program and opens its bar on its own.
class AppLaunchX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void laterLaunchOpensTheBarOfTheRunningCopy() {
        QTemporaryDir home;
        QProcess running;
        QVERIFY(startApp(running, home));
        // The setting reaches the file once the program has started, later on a loaded machine.
        QVERIFY2(waitFor([&] { return onboarded(home) == QVariant(true); }), "onboarded was not written");
        QCOMPARE(running.state(), QProcess::Running);
        QVERIFY(visibleBar().isEmpty());
        QVERIFY(waitUntilIdle(running.processId()));

        QCOMPARE(launchAgain(home), 0);
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the running copy did not open its bar");
        QCOMPARE(running.state(), QProcess::Running);
        // With the bar open a further launch leaves it as it is.
        QCOMPARE(launchAgain(home), 0);
        QTest::qWait(500);
        QVERIFY(!visibleBar().isEmpty());

        // Killed outright, the copy leaves its socket behind; the next launch takes over.
        running.kill();
        QVERIFY(running.waitForFinished(stepDeadlineMs));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
        QProcess next;
        QVERIFY(startApp(next, home));
        QVERIFY(waitFor([&] { return onboarded(home) == QVariant(true); }));
        QVERIFY(waitUntilIdle(next.processId()));
        QCOMPARE(next.state(), QProcess::Running);
        QCOMPARE(launchAgain(home), 0);
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the new copy did not open its bar");

        next.terminate();
        QVERIFY(next.waitForFinished(30000));
        QCOMPARE(next.exitCode(), 0);
    }

    void demonstrationRunsBesideTheProgram() {
        QTemporaryDir home;
        QProcess demo;
        QVERIFY(startApp(demo, home, {QStringLiteral("--demo")}));
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the demonstration did not open its bar");
        QCOMPARE(demo.state(), QProcess::Running);
        QCOMPARE(onboarded(home), QVariant());

        // The program itself does not hand over to the demonstration, which has its own store.
        QProcess program;
        QVERIFY(startApp(program, home));
        QVERIFY(waitFor([&] { return onboarded(home) == QVariant(true); }));
        QVERIFY(waitUntilIdle(program.processId()));
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(waitUntilIdle(demo.processId()));
        // A second demonstration does.
        QCOMPARE(launchAgain(home, {QStringLiteral("--demo")}), 0);
        QCOMPARE(demo.state(), QProcess::Running);

        for (QProcess* app : {&program, &demo}) {
            app->terminate();
            QVERIFY(app->waitForFinished(30000));
            QCOMPARE(app->exitCode(), 0);
        }
    }
};

QUILLFEN_TEST(AppLaunchX11Test)
#include "AppLaunchX11Test.moc"
