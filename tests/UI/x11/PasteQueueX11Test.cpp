#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/x11/AccessibleTexts.h"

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

namespace {

// The selection count sits at the footer's left, after its 20 px padding; the footer is the
// bar's bottom 42 px.
constexpr int selectionCountX = 20 + 30;
constexpr int footerCentreFromBottom = 42 / 2;

int visibleWindowsOf(qint64 pid) {
    return int(
        outputLines(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"), QString::number(pid)}))
            .size());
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

    // Newest first: the bar shows them in this order.
    bool writeHistory(const QStringList& texts) {
        QJsonArray history;
        for (int n = 0; n < texts.size(); ++n) {
            history.append(historyClip(n, QStringLiteral("text"), texts[n]));
        }
        return writeStore(home, history);
    }

    bool focusTarget() {
        target.activateWindow();
        if (!QTest::qWaitForWindowActive(&target, stepDeadlineMs)) {
            return false;
        }
        target.setFocus();
        return waitFor([this] { return activeWindow() == QString::number(target.winId()); });
    }

    bool closeBar() {
        return pressKeys(QStringLiteral("Escape")) && waitFor([] { return visibleBar().isEmpty(); });
    }

    QJsonArray savedHistory() const {
        return QJsonDocument::fromJson(readFile(storeFolder(home) + QStringLiteral("/store.json")))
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
        // The cards and the selection count are read as a screen reader reads them.
        QVERIFY(startApp(app, AccessibleTexts::readableAppEnvironment(home)));
        QVERIFY(focusTarget());
        QCOMPARE(app.state(), QProcess::Running);

        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open with the keyboard");
        QVERIFY2(AccessibleTexts::waitUntilFirstCardInPlace(app.processId(), bar, QStringLiteral("Editor, ")),
                 "the cards did not come to rest");
        const QRect geometry = windowGeometry(bar);
        // The first card is selected when the bar opens; a Shift-click reaches to the third.
        QVERIFY(clickAt(cardCentre(geometry.topLeft(), 3), QStringLiteral("1"), true));
        // The footer offers to clear a selection of two or more.
        QVERIFY2(AccessibleTexts::waitUntilShown(app.processId(), QStringLiteral("Clear Selection")),
                 "the Shift-click selected nothing");
        QVERIFY2(bar == visibleBar(), "a Shift-click on a card pasted instead of selecting");

        // The selection count's menu: its last two items are Paste in Sequence and Clear Selection.
        const int windowsBefore = visibleWindowsOf(app.processId());
        QVERIFY(clickAt(geometry.bottomLeft() + QPoint(selectionCountX, -footerCentreFromBottom), QStringLiteral("3")));
        QVERIFY2(waitFor([&] { return visibleWindowsOf(app.processId()) > windowsBefore; }),
                 "the selection menu did not open");
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Up")));
        QVERIFY(pressKeys(QStringLiteral("Up")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "starting the queue left the bar open");

        QVERIFY(focusTarget());
        QCOMPARE(target.toPlainText(), QString());
        QString expected;
        for (const QString& text : {QStringLiteral("first;"), QStringLiteral("second;"), QStringLiteral("third;")}) {
            expected += text;
            // Held as a person holds a shortcut: the paste must not wait for the keys to come up.
            QVERIFY(holdKeys(QStringLiteral("super+shift+v")));
            QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), expected, stepDeadlineMs);
            QVERIFY2(visibleBar().isEmpty(), "the shortcut opened the bar while the queue ran");
            QVERIFY(focusTarget());
        }

        // The queue is used up: the shortcut opens the bar again.
        QVERIFY2(!openBar().isEmpty(), "the shortcut did not open the bar after the queue ended");
        QCOMPARE(target.toPlainText(), expected);
        QVERIFY(closeBar());

        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        QCOMPARE(app.exitCode(), 0);
    }

    void pauseStopsCaptureUntilResumed() {
        QVERIFY(writeHistory({QStringLiteral("older clip")}));
        QVERIFY(startApp(app, home));
        QVERIFY(focusTarget());
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY2(!openBar().isEmpty(), "the bar did not open with the keyboard");
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+p")));
        QVERIFY(closeBar());
        QVERIFY(copyWithXclip("while paused"));
        // More than two of the application's 0.4 s polls.
        QTest::qWait(1500);

        QVERIFY(focusTarget());
        QVERIFY2(!openBar().isEmpty(), "the bar did not open again");
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+p")));
        QVERIFY(closeBar());
        // Resuming alone takes nothing: what was copied while paused stays out.
        QTest::qWait(1000);
        QVERIFY(copyWithXclip("after resume"));
        QTest::qWait(1500);

        app.terminate();
        // Generous: the store is written at shutdown, which a loaded machine makes slow.
        QVERIFY(app.waitForFinished(stepDeadlineMs));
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
