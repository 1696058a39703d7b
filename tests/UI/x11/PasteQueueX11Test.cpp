#include "../../Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUuid>

namespace {

constexpr const char* barTitle = "Quillfen Paste Bar";
// The strip's cards: below the 61 px top bar and the strip's 16 px inset, 232 px wide, 12 apart,
// the first 20 px in from the bar's edge.
constexpr int cardPitch = 232 + 12;
constexpr int firstCardCentreX = 20 + 232 / 2;
constexpr int cardCentreY = 61 + 16 + 208 / 2;
// The selection count sits at the footer's left, after its 20 px padding; the footer is the
// bar's bottom 42 px.
constexpr int selectionCountX = 20 + 30;
constexpr int footerCentreFromBottom = 42 / 2;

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

int visibleWindowsOf(qint64 pid) {
    return int(lines(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--pid"), QString::number(pid)}))
                   .size());
}

QRect windowGeometry(const QString& window) {
    QRect geometry;
    for (const QString& line : lines(runTool(
             QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X="))) {
            geometry.moveLeft(value);
        } else if (line.startsWith(QLatin1String("Y="))) {
            geometry.moveTop(value);
        } else if (line.startsWith(QLatin1String("WIDTH="))) {
            geometry.setWidth(value);
        } else if (line.startsWith(QLatin1String("HEIGHT="))) {
            geometry.setHeight(value);
        }
    }
    return geometry;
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

bool clickAt(const QPoint& at, const QString& button, bool withShift = false) {
    if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})) {
        return false;
    }
    // The item takes a press once the pointer's arrival over it has been handled.
    QTest::qWait(300);
    const QStringList click{QStringLiteral("click"), button};
    return xdotool(withShift ? QStringList{QStringLiteral("keydown"), QStringLiteral("shift")} + click +
                                   QStringList{QStringLiteral("keyup"), QStringLiteral("shift")}
                             : click);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The real application on an X display: pasting a selection one clip per shortcut press, and
// pausing capture from the bar.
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

    void pastesTheSelectionOneClipPerShortcut() {
        QVERIFY(writeHistory({QStringLiteral("first;"), QStringLiteral("second;"), QStringLiteral("third;"),
                              QStringLiteral("left out;")}));
        app.setProcessEnvironment(appEnvironment(home));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        QVERIFY(app.waitForStarted(5000));
        QVERIFY(focusTarget());
        // Time for the application to load its history and take the shortcut.
        QTest::qWait(2500);
        QCOMPARE(app.state(), QProcess::Running);

        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open with the keyboard");
        const QRect geometry = windowGeometry(bar);
        const auto card = [&geometry](int n) {
            return geometry.topLeft() + QPoint(firstCardCentreX + (n - 1) * cardPitch, cardCentreY);
        };
        // The first card is selected when the bar opens; a Shift-click reaches to the third.
        QVERIFY(clickAt(card(3), QStringLiteral("1"), true));
        QVERIFY2(bar == visibleBar(), "a Shift-click on a card pasted instead of selecting");

        // The selection count's menu: its last two items are Paste in Sequence and Clear Selection.
        const int windowsBefore = visibleWindowsOf(app.processId());
        QVERIFY(clickAt(geometry.bottomLeft() + QPoint(selectionCountX, -footerCentreFromBottom), QStringLiteral("3")));
        QVERIFY2(waitFor([&] { return visibleWindowsOf(app.processId()) > windowsBefore; }, 5000),
                 "the selection menu did not open");
        QTest::qWait(300);
        QVERIFY(key(QStringLiteral("Up")));
        QVERIFY(key(QStringLiteral("Up")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }, 5000), "starting the queue left the bar open");

        QVERIFY(focusTarget());
        QCOMPARE(target.toPlainText(), QString());
        QString expected;
        for (const QString& text : {QStringLiteral("first;"), QStringLiteral("second;"), QStringLiteral("third;")}) {
            expected += text;
            QVERIFY(key(QStringLiteral("super+shift+v")));
            QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), expected, 5000);
            QVERIFY2(visibleBar().isEmpty(), "the shortcut opened the bar while the queue ran");
            QVERIFY(focusTarget());
        }

        // The queue is used up: the shortcut opens the bar again.
        QVERIFY2(!openBar().isEmpty(), "the shortcut did not open the bar after the queue ended");
        QCOMPARE(target.toPlainText(), expected);
        QVERIFY(closeBar());

        app.terminate();
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitCode(), 0);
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
