#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/WindowCompositing.h"

#include <QGuiApplication>
#include <QRegularExpression>

using namespace SettingsWindowDriver;

namespace {

// The shown window of this program whose title matches `title`, the settings window aside; null
// when none is shown.
QQuickWindow* shownWindowTitled(const QString& title) {
    const QRegularExpression expression(title);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick != shownWindow() && quick->isVisible() && expression.match(quick->title()).hasMatch()) {
            return quick;
        }
    }
    return nullptr;
}

// Closes whatever the row opened over the settings window, then the settings window.
void closeEverything() {
    for (int press = 0; press < 4 && (shownWindow() || QGuiApplication::modalWindow()); ++press) {
        QWindow* front = QGuiApplication::modalWindow();
        if (!front) {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible() && qobject_cast<QQuickWindow*>(window) && window != shownWindow()) {
                    front = window;
                }
            }
        }
        if (front && front != shownWindow()) {
            // Closed as a person closes it, with Escape, where it has the keyboard.
            if (!(front->isActive() && pressKeys(QStringLiteral("Escape")) &&
                  waitFor([front] { return !front->isVisible(); }, 5000))) {
                front->close();
            }
        } else {
            pressKeys(QStringLiteral("Escape"));
        }
        waitFor([front] { return !front || !front->isVisible(); }, 5000);
    }
}

} // namespace

// Every window and sheet of the settings reaches the screen: what the root window shows in the
// window's area is what the window drew, and the window lies inside the work area. The same table
// runs without and with a compositing manager.
class SettingsScreenX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
        // A run that asks for a compositing manager checks the windows while it composites.
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return WindowCompositing::shared().isActive(); }),
                     "no compositing manager on the display");
        }
    }

    void cleanup() { closeEverything(); }

    // Leaves the window as a fresh start finds it: it reopens on the pane shown last, and the classes
    // after this one start from General.
    void cleanupTestCase() {
        AppController::shared().showSettings(SettingsTab::general);
        QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        closeEverything();
    }

    void windowsReachTheScreen_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QStringList>("clicks");
        // The window to compare: empty for the settings window, else a title of another window.
        QTest::addColumn<QString>("window");
        const auto row = [](const char* name, SettingsTab pane, const QStringList& clicks, const QString& window) {
            QTest::newRow(name) << int(pane) << clicks << window;
        };
        row("General pane", SettingsTab::general, {}, {});
        row("Model pane", SettingsTab::model, {}, {});
        row("Updates pane", SettingsTab::updates, {}, {});
        row("Privacy pane", SettingsTab::privacy, {}, {});
        row("About pane", SettingsTab::about, {}, {});
        row("Add Model sheet", SettingsTab::model, {QStringLiteral("addModel")}, QStringLiteral("^Add Model$"));
        row("Add Model sheet, More options", SettingsTab::model,
            {QStringLiteral("addModel"), QStringLiteral("sheet:moreOptions")}, QStringLiteral("^Add Model$"));
        row("Add App… chooser", SettingsTab::privacy, {QStringLiteral("addApp")}, QStringLiteral("^Exclude Apps"));
        row("licence sheet", SettingsTab::about, {QStringLiteral("thirdPartyLicenses")},
            QStringLiteral("^Third-Party Licenses$"));
        row("Privacy Policy window", SettingsTab::about, {QStringLiteral("privacyPolicy")}, QStringLiteral("Privacy"));
    }

    void windowsReachTheScreen() {
        QFETCH(int, pane);
        QFETCH(QStringList, clicks);
        QFETCH(QString, window);
        AppController::shared().showSettings(SettingsTab(pane));
        QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        QQuickWindow* sheet = nullptr;
        for (const QString& click : clicks) {
            if (click.startsWith(QLatin1String("sheet:"))) {
                QVERIFY2(sheet && clickItem(click.mid(6), QStringLiteral("1"), sheet), qPrintable(click));
            } else {
                QVERIFY2(clickItem(click), qPrintable(click));
            }
            if (!window.isEmpty()) {
                QVERIFY2(waitFor([&] { return (sheet = shownWindowTitled(window)) != nullptr; }), qPrintable(click));
            }
        }
        QQuickWindow* checked = window.isEmpty() ? shownWindow() : sheet;
        QVERIFY(checked);
        QVERIFY(QTest::qWaitForWindowExposed(checked));
        const ScreenComparison seen = waitUntilScreenShows(quint32(checked->winId()));
        QVERIFY2(seen.shows(), qPrintable(seen.describe()));
    }
};

QUILLFEN_ALONE_TEST(SettingsScreenX11Test)
#include "SettingsScreenX11Test.moc"
