#include "App/AppController.h"
#include "Monitor/PasteCommands.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/Guides/PastePermissionGuideController.h"
#include "UI/Guides/PastePermissionGuideState.h"

#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString guideTitle = QStringLiteral("Quillfen · Paste Permission");

// A mapped window of that exact title on the display, with the environment's tools.
bool guideShown(const QProcessEnvironment& environment) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("Paste Permission")});
    return xdotool.waitForFinished(5000) && !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

QString guideText(const QString& objectName) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && window->title() == guideTitle) {
            if (auto* item = quick->findChild<QQuickItem*>(objectName)) {
                return item->property("text").toString();
            }
        }
    }
    return {};
}

} // namespace

// The paste-permission guide in the real program: at start on an X server without XTEST (where
// keystrokes cannot be posted) and not on one with it, where the guide counts as done; and after
// a paste that could not post its keystroke.
class PastePermissionGuideX11Test : public QObject {
    Q_OBJECT
private:
    void stop(QProcess& process) {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY")); }

    // The guide's window comes and goes without a warning from its QML.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Quillfen/"))); }

    void notShownWhereKeysCanBePosted() {
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startApp(app, home));
        QTest::qWait(3000);
        QVERIFY(app.state() == QProcess::Running);
        QVERIFY(!guideShown(appEnvironment(home)));
        stop(app);
        QCOMPARE(app.exitCode(), 0);
        const QSettings conf(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")), QSettings::IniFormat);
        QCOMPARE(conf.value(QStringLiteral("pastePermissionGuideVersion")).toInt(), 1);
    }

    void shownAtStartWithoutXTest() {
        int number = 150;
        while (number < 200 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))) {
            ++number;
        }
        const QString display = QStringLiteral(":%1").arg(number);
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
                     {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-extension"),
                      QStringLiteral("XTEST")});
        QVERIFY(server.waitForStarted(5000));
        QVERIFY(waitFor([number] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }));
        QTemporaryDir home;
        QProcessEnvironment environment = appEnvironment(home);
        environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess manager;
        manager.setProcessEnvironment(environment);
        manager.start(QStringLiteral("openbox"), {});
        QTest::qWait(500);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        QVERIFY(app.waitForStarted(5000));
        const bool shown = waitFor([&] { return guideShown(environment); });
        stop(app);
        stop(manager);
        stop(server);
        QVERIFY2(shown, "no guide at start on a server without XTEST");
        // Still due: the user neither dismissed it nor was the permission seen.
        const QSettings conf(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")), QSettings::IniFormat);
        QVERIFY(!conf.contains(QStringLiteral("pastePermissionGuideVersion")));
    }

    // What the paste service reports after a paste it could not post: the guide opens over
    // everything, with the Linux wording, even though it was dismissed before.
    void shownAfterABlockedPaste() {
        auto trust = std::make_shared<ScriptedAccessibilityTrust>();
        trust->trusted = false;
        const auto saved = Platform::services().accessibilityTrust;
        Platform::services().accessibilityTrust = trust;
        PastePermissionGuideState::shared().markDone();
        AppController& controller = AppController::shared();
        controller.pasteCommands().noteBlockedDirectPaste();
        PastePermissionGuideController* guide = controller.permissionGuideController();
        const bool shown = guide && guide->window() && guide->window()->isOpen() &&
                           waitFor([] { return !visibleWindowNamed(QStringLiteral("Paste Permission")).isEmpty(); });
        const QString status = guideText(QStringLiteral("statusLabel"));
        const QString path = guideText(QStringLiteral("pathLine"));
        // Permission back: the bar hint's request closes the guide.
        trust->trusted = true;
        QTRY_VERIFY_WITH_TIMEOUT(!controller.permissionGuideController(), stepDeadlineMs);
        Platform::services().accessibilityTrust = saved;
        QVERIFY(shown);
        QCOMPARE(status, QStringLiteral("XTEST Extension Missing"));
        QCOMPARE(path, QStringLiteral("X server → XTEST extension"));
    }
};

QUILLFEN_TEST(PastePermissionGuideX11Test)
#include "PastePermissionGuideX11Test.moc"
