#include "../../Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUuid>

namespace {

constexpr const char* barTitle = "Quillfen Paste Bar";

QStringList lines(const QByteArray& out) {
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString visibleBar() {
    return lines(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"), QString::fromLatin1(barTitle)}))
        .value(0)
        .trimmed();
}

QString activeWindow() {
    return lines(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})).value(0).trimmed();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition()) {
            return true;
        }
        QTest::qWait(50);
    }
    return condition();
}

bool key(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The real application on an X display: pausing capture from the bar.
class PasteQueueX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;
    QTextEdit target;

    QString dataFolder() const { return home.filePath(QStringLiteral("data/Norvash")); }

    // Newest first: the bar shows them in this order.
    bool writeHistory(const QStringList& texts) {
        QJsonArray history;
        for (int n = 0; n < texts.size(); ++n) {
            history.append(
                QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                            {QStringLiteral("type"), QStringLiteral("text")},
                            {QStringLiteral("text"), texts[n]},
                            {QStringLiteral("fileURLs"), QJsonArray()},
                            {QStringLiteral("sourceAppName"), QStringLiteral("Editor")},
                            {QStringLiteral("createdAt"), 800000000.0 - n * 60}});
        }
        const QJsonObject store{{QStringLiteral("history"), history}, {QStringLiteral("pinboards"), QJsonArray()}};
        QFile file(dataFolder() + QStringLiteral("/store.json"));
        return QDir().mkpath(dataFolder()) && file.open(QIODevice::WriteOnly) &&
               file.write(QJsonDocument(store).toJson(QJsonDocument::Compact)) > 0;
    }

    bool focusTarget() {
        target.activateWindow();
        if (!QTest::qWaitForWindowActive(&target, 10000)) {
            return false;
        }
        target.setFocus();
        return waitFor([this] { return activeWindow() == QString::number(target.winId()); }, 5000);
    }

    // Opens the bar over the test window and waits until it has the keyboard and stopped sliding.
    QString openBar() {
        if (!key(QStringLiteral("super+shift+v"))) {
            return {};
        }
        QString bar;
        const bool keyed = waitFor(
            [&bar] {
                bar = visibleBar();
                return !bar.isEmpty() && activeWindow() == bar;
            },
            5000);
        QTest::qWait(600);
        return keyed ? bar : QString();
    }

    bool closeBar() {
        return key(QStringLiteral("Escape")) && waitFor([] { return visibleBar().isEmpty(); }, 5000);
    }

    QJsonArray savedHistory() const {
        return QJsonDocument::fromJson(readFile(dataFolder() + QStringLiteral("/store.json")))
            .object()
            .value(QStringLiteral("history"))
            .toArray();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
        QVERIFY(!runTool(QStringLiteral("xclip"), {QStringLiteral("-version")}).isNull());
    }

    void init() {
        QVERIFY(home.isValid());
        target.clear();
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
    }

    void cleanup() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        target.hide();
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
    }

    void pauseStopsCaptureUntilResumed() {
        QVERIFY(writeHistory({QStringLiteral("older clip")}));
        app.setProcessEnvironment(appEnvironment(home));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        QVERIFY(app.waitForStarted(5000));
        QVERIFY(focusTarget());
        QTest::qWait(2500);
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY2(!openBar().isEmpty(), "the bar did not open with the keyboard");
        QVERIFY(key(QStringLiteral("ctrl+shift+p")));
        QVERIFY(closeBar());
        QVERIFY(copyWithXclip("while paused"));
        // More than two of the application's 0.4 s polls.
        QTest::qWait(1500);

        QVERIFY(focusTarget());
        QVERIFY2(!openBar().isEmpty(), "the bar did not open again");
        QVERIFY(key(QStringLiteral("ctrl+shift+p")));
        QVERIFY(closeBar());
        // Resuming alone takes nothing: what was copied while paused stays out.
        QTest::qWait(1000);
        QVERIFY(copyWithXclip("after resume"));
        QTest::qWait(1500);

        app.terminate();
        // Generous: the store is written at shutdown, which a loaded machine makes slow.
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QStringList texts;
        for (const QJsonValue& clip : savedHistory()) {
            texts.append(clip[QStringLiteral("text")].toString());
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("after resume"), QStringLiteral("older clip")}));
    }
};

QUILLFEN_TEST(PasteQueueX11Test)
#include "PasteQueueX11Test.moc"
