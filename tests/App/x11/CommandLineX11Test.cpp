/*
 * Starts the built program as a child process with informational options and checks its standard
 * output, its exit code and the folders it leaves behind. Each data row gets a temporary home of
 * its own, so a folder found there can only come from that run. The last test instead shares one
 * home between a running copy and the questions put beside it. That long-lived copy is ended in
 * cleanupTestCase, so a check that fails in between does not leave it running. An X display and
 * the program at QUILLFEN_APP_PATH must be there before the first test.
 */
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 for a run that had to be killed and for a crash, so comparing it with 0 fails
// in both cases. out is filled only when ended is true.
struct Answer {
    bool ended = false;
    int exitCode = -1;
    QString out;
};

// Runs the program with `arguments` in `env` and waits for it to end by itself.
Answer ask(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(env);
    // Standard error is kept apart, so a text printed there cannot pass for the answer.
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(QUILLFEN_APP_PATH), arguments);
    Answer answer;
    // The second wait is skipped when the program could not be started at all. A program that goes
    // on running instead of answering reaches stepDeadlineMs and comes back with ended false.
    answer.ended = program.waitForStarted(5000) && program.waitForFinished(stepDeadlineMs);
    if (!answer.ended) {
        program.kill();
        program.waitForFinished(5000);
        return answer;
    }
    // QProcess gives a valid exit code only after a normal exit, so a crash is turned into -1.
    answer.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    answer.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    return answer;
}

} // namespace

// Asking the program about itself on the command line prints the answer and ends, starting
// nothing: no window, no settings or history written, no hand-over to a copy already running.
class CommandLineX11Test : public QObject {
    Q_OBJECT
private:
    // Declared before running and therefore destroyed after it: the folder outlasts the process
    // that writes into it.
    QTemporaryDir home;
    QProcess running;

    QString confPath() const { return home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void cleanupTestCase() {
        if (running.state() != QProcess::NotRunning) {
            // The copy is asked to end first and has 30 seconds for it; only then is it killed.
            running.terminate();
            if (!running.waitForFinished(30000)) {
                running.kill();
                running.waitForFinished(5000);
            }
        }
    }

    void answersAndStartsNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<QStringList>("printed");
        const QStringList options{QStringLiteral("Usage: "), QStringLiteral("[options]"),
                                  QStringLiteral("--help"),  QStringLiteral("--version"),
                                  QStringLiteral("--demo"),  QStringLiteral("--appearance <appearance>")};
        const QStringList version{QStringLiteral("Quillfen %1").arg(QStringLiteral(QUILLFEN_VERSION))};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << options;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true << options;
        QTest::newRow("--help with the demonstration")
            << QStringList{QStringLiteral("--demo"), QStringLiteral("--help")} << true << options;
        QTest::newRow("--help after an appearance")
            << QStringList{QStringLiteral("--appearance"), QStringLiteral("dark"), QStringLiteral("--help")} << true
            << options;
        // The unknown option comes first, and the help must still be printed with exit code 0.
        QTest::newRow("--help with an unknown option")
            << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("--help")} << true << options;
        QTest::newRow("--help without a display") << QStringList{QStringLiteral("--help")} << false << options;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << true << version;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << true << version;
    }
    void answersAndStartsNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(QStringList, printed);
        QTemporaryDir own;
        QProcessEnvironment env = appEnvironment(own);
        // Without these two variables the environment names neither an X display nor a Qt platform
        // plugin, and the answer must come all the same.
        if (!withDisplay) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        const Answer answer = ask(env, arguments);
        QVERIFY2(answer.ended, "the program kept running");
        QCOMPARE(answer.exitCode, 0);
        // Each text may stand anywhere in the output, so the order and the wording between them
        // are free. On a failure the whole output is shown.
        for (const QString& text : printed) {
            QVERIFY2(answer.out.contains(text), qPrintable(answer.out));
        }
        // Nothing of a start: no settings, no data folder.
        QVERIFY(!QFile::exists(own.filePath(QStringLiteral("config/Quillfen"))));
        QVERIFY(!QFile::exists(own.filePath(QStringLiteral("data"))));
    }

    // With a copy running, the question is still answered here: the running copy does not open its bar.
    void aRunningCopyIsNotAsked() {
        QVERIFY(startApp(running, home));
        QVERIFY2(waitFor([this] {
                     return QSettings(confPath(), QSettings::IniFormat).value(QStringLiteral("onboarded")) == true;
                 }),
                 "the program did not start");
        QVERIFY(waitUntilIdle(running.processId()));
        // The bar must be closed before the questions are put, or a bar left from the start would
        // be taken for a hand-over below.
        QVERIFY(visibleBar().isEmpty());

        for (const QString& question : {QStringLiteral("--help"), QStringLiteral("--version")}) {
            // The question runs in the same home as the running copy, so the two share their
            // settings and data folders.
            const Answer answer = ask(appEnvironment(home), {question});
            QVERIFY2(answer.ended, "the program kept running");
            QCOMPARE(answer.exitCode, 0);
            QVERIFY(!answer.out.isEmpty());
        }
        // Handed over, the question would have opened the running copy's bar by now.
        QVERIFY(!waitFor([] { return !visibleBar().isEmpty(); }, 3000));
        // The copy must also have survived the questions, or a bar that stays away would prove
        // nothing.
        QCOMPARE(running.state(), QProcess::Running);
    }
};

QUILLFEN_TEST(CommandLineX11Test)
#include "CommandLineX11Test.moc"
