#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Seconds since 2001-01-01 UTC, as the store keeps dates.
double storeNow() {
    return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc()));
}

QStringList storedTexts(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    QStringList texts;
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonArray history =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray();
        for (const QJsonValue& clip : history) {
            texts.append(clip[QStringLiteral("text")].toString());
        }
    }
    return texts;
}

// The first mapped window whose title starts with `prefix`, else empty.
QString windowTitledFrom(const QString& prefix) {
    return visibleWindowTitled(prefix + QStringLiteral(".*"));
}

bool waitForWindow(const QString& prefix, int timeoutMs = stepDeadlineMs) {
    return waitFor([&prefix] { return !windowTitledFrom(prefix).isEmpty(); }, timeoutMs);
}

// The bar with the keyboard: opened with its shortcut when it is down, tried again on a loaded machine.
QString keyedBar() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString bar = visibleBar();
        if (!bar.isEmpty() && activeWindow() == bar) {
            return bar;
        }
        if (bar.isEmpty()) {
            if (const QString opened = openBar(); !opened.isEmpty()) {
                return opened;
            }
        } else {
            // Up but without the keyboard: the shortcut puts it away, the next round opens it again.
            pressKeys(QStringLiteral("super+shift+v"));
            waitFor([] { return visibleBar().isEmpty(); }, 3000);
        }
    }
    return {};
}

// Right-clicks clip card `card` of the bar and walks its menu with `keys`.
bool chooseFromCardMenu(const QString& bar, int card, const QStringList& keys) {
    if (!clickAt(cardCentre(windowGeometry(bar).topLeft(), card), QStringLiteral("3"))) {
        return false;
    }
    // The menu takes keys once it has been drawn.
    QTest::qWait(600);
    for (const QString& key : keys) {
        if (!pressKeys(key)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The real program told to end while it has everything open: the bar, a preview whose picture is
// still being read, the settings on the Model pane, a conversation and the clip editor. It must
// end when sent SIGTERM, which takes the same path as Quit, and keep the clip copied last.
class AppQuitX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;

    bool running() const { return app.state() == QProcess::Running; }

    // Starts the program with the environment already set and waits until it has finished starting.
    bool start() {
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(QStringLiteral(QUILLFEN_APP_PATH));
        if (!app.waitForStarted(5000)) {
            return false;
        }
        const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
        return waitFor([&] { return QSettings(conf, QSettings::IniFormat).value(QStringLiteral("onboarded")) == true; },
                       20000);
    }

    // An image clip whose picture is a pipe nobody writes to, so reading it never ends (as on a
    // stalled network mount), and two text clips.
    bool writeHistory() {
        const QString picture = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        QJsonObject image = historyClip(0, QStringLiteral("image"), QString());
        image.remove(QStringLiteral("text"));
        image.insert(QStringLiteral("imageFileName"), picture);
        image.insert(QStringLiteral("imageHash"), QString(64, QLatin1Char('a')));
        image.insert(QStringLiteral("createdAt"), storeNow() - 30);
        QJsonArray history{image};
        for (const QString& text : {QStringLiteral("first words"), QStringLiteral("second words")}) {
            QJsonObject clip = historyClip(0, QStringLiteral("text"), text);
            clip.insert(QStringLiteral("createdAt"), storeNow() - 60 * (history.size() + 1));
            history.append(clip);
        }
        const QString images = storeFolder(home) + QStringLiteral("/images");
        return writeStore(home, history) && QDir().mkpath(images) &&
               ::mkfifo(QFile::encodeName(images + QLatin1Char('/') + picture).constData(), 0600) == 0;
    }

    // Waits for the program to end; false when it is still running after `timeoutMs`.
    bool ended(int timeoutMs, qint64& tookMs) {
        QElapsedTimer clock;
        clock.start();
        // A quick quit can end it while the key that asked for it is still being sent; waiting on a
        // process that has already ended reports failure.
        const bool done = app.state() == QProcess::NotRunning || app.waitForFinished(timeoutMs);
        tookMs = clock.elapsed();
        return done;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void cleanup() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    void endsWithEveryWindowOpen() {
        QVERIFY(home.isValid());
        QDir(home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(home.path()));
        QVERIFY(writeHistory());
        // Its error output is kept: the line the quit watchdog prints when it has to end the program.
        // A loaded machine slows the teardown down; only one that never ends may meet the watchdog.
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("QUILLFEN_TEARDOWN_DEADLINE_MS"), QStringLiteral("10000"));
        app.setProcessEnvironment(env);
        QVERIFY2(start(), "the program did not start");

        // The preview of the image clip, the newest: its picture is asked for and never comes.
        QString bar = keyedBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open");
        QVERIFY(pressKeys(QStringLiteral("space")));
        QVERIFY2(waitForWindow(QStringLiteral("Preview")), "the preview did not open");

        // The settings on the Model pane.
        QVERIFY(!(bar = keyedBar()).isEmpty());
        QVERIFY(pressKeys(QStringLiteral("ctrl+comma")));
        QVERIFY2(waitForWindow(QStringLiteral("(General|Model|Updates|Privacy|About)")), "the settings did not open");
        QTest::qWait(500);
        for (int step = 0; step < 6 && windowTitledFrom(QStringLiteral("Model")).isEmpty(); ++step) {
            pressKeys(QStringLiteral("ctrl+Tab"));
            waitForWindow(QStringLiteral("Model"), 1000);
        }
        QVERIFY2(!windowTitledFrom(QStringLiteral("Model")).isEmpty(), "the settings did not show the Model pane");

        // A conversation about the first text clip, with no model set up: nothing goes out.
        QVERIFY(!(bar = keyedBar()).isEmpty());
        QVERIFY(pressKeys(QStringLiteral("Right")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+Return")));
        QVERIFY2(waitForWindow(QStringLiteral(".*New Conversation")), "no conversation opened");

        // The editor of the first text clip: card menu, More, Edit.
        QVERIFY(!(bar = keyedBar()).isEmpty());
        QVERIFY(chooseFromCardMenu(bar, 2,
                                   {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                    QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                    QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
                                    QStringLiteral("Return")}));
        QVERIFY2(waitForWindow(QStringLiteral("Edit ")), "the editor did not open");

        // A copy made just before the end must be in the history the program leaves.
        QVERIFY(copyWithXclip("copied last"));
        QVERIFY2(waitFor([this] { return storedTexts(home).contains(QStringLiteral("copied last")); }, 15000),
                 "the last copy was not kept");
        QVERIFY(running());

        qint64 tookMs = 0;
        app.terminate();
        // Generous: what is measured is that it ends at all, on a machine that may be loaded.
        QVERIFY2(ended(30000, tookMs), "the program did not end");
        qInfo("ended %lld ms after being told", tookMs);
        const QByteArray errors = app.readAllStandardError();
        std::fputs(errors.constData(), stderr);
        // The teardown finished by itself, without the watchdog.
        QVERIFY2(!errors.contains("did not finish in time"), "the quit stalled and the watchdog ended it");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(storedTexts(home).contains(QStringLiteral("copied last")));
    }

    // Quit's key equivalent, shown beside Quit in the More and tray menus, works wherever the bar
    // has the keyboard and ends the program the way Quit does, keeping the history.
    void ctrlQInTheBarQuits_data() {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("cards") << QStringList{};
        QTest::newRow("search field") << QStringList{QStringLiteral("ctrl+f"), QStringLiteral("w")};
        QTest::newRow("More button") << QStringList{QStringLiteral("shift+Tab")};
    }
    void ctrlQInTheBarQuits() {
        QFETCH(QStringList, before);
        QVERIFY(home.isValid());
        QDir(home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(home.path()));
        QJsonObject clip = historyClip(0, QStringLiteral("text"), QStringLiteral("kept words"));
        clip.insert(QStringLiteral("createdAt"), storeNow() - 60);
        QVERIFY(writeStore(home, QJsonArray{clip}));
        app.setProcessEnvironment(appEnvironment(home));
        QVERIFY2(start(), "the program did not start");
        QVERIFY2(!keyedBar().isEmpty(), "the bar did not open");
        for (const QString& key : before) {
            QVERIFY(pressKeys(key));
        }
        QVERIFY(running());
        QVERIFY(pressKeys(QStringLiteral("ctrl+q")));
        qint64 tookMs = 0;
        QVERIFY2(ended(30000, tookMs), "Ctrl+Q in the bar did not end the program");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(storedTexts(home).contains(QStringLiteral("kept words")));
    }
};

QUILLFEN_TEST(AppQuitX11Test)
#include "AppQuitX11Test.moc"
