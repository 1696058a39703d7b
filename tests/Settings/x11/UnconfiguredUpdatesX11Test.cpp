#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"
#include "Updates/UpdateSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

using namespace SettingsWindowDriver;
using Command = AppMenuCommands::Command;

// A build that names no update feed, as the default build: the tray's "Check for Updates" is
// disabled, the Updates pane says why and its controls do nothing, and no connection is made. Every
// request the process makes goes through a proxy on loopback, so one to any host would show.
class UnconfiguredUpdatesX11Test : public QObject {
    Q_OBJECT
private:
    LoopbackHttpServer proxy;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(proxy.listen());
        QVERIFY(startProgram());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        // The proxy does see a request to a remote host.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> probe(
            network.get(QNetworkRequest(QUrl(QStringLiteral("http://feed.invalid/")))));
        QVERIFY(waitFor([&] { return probe->isFinished(); }));
        QCOMPARE(proxy.requests.size(), 1);
        proxy.requests.clear();
    }

    void cleanupTestCase() {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
    }

    void noFeedNoCheckNoConnection() {
        QVERIFY(!UpdateSettings::shared().isConfigured());
        QAction* entry = AppController::shared().menuCommands().action(Command::checkForUpdates);
        QMenu* menu = openTrayMenu();
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(entry));
        QVERIFY(!entry->isEnabled());
        screenshot(QStringLiteral("updates-unconfigured-tray"));
        QVERIFY(clickAt(menu->mapToGlobal(menu->actionGeometry(entry).center())));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([menu] { return !menu->isVisible(); }));

        if (!shownWindow()) {
            QVERIFY(chooseFromTrayMenu(Command::settings));
            QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        }
        QTest::qWait(400);
        QVERIFY(clickItem(QStringLiteral("pane-updates")));
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("Updates"); }));
        QVERIFY(waitFor([] { return item(QStringLiteral("updateStatus")) != nullptr; }));
        QCOMPARE(item(QStringLiteral("updateStatus"))->property("text").toString(),
                 QStringLiteral("Automatic updates are not available in this build yet."));
        for (const char* control : {"checkForUpdates", "automaticChecks", "automaticDownloads"}) {
            QVERIFY2(item(QLatin1String(control)) && !item(QLatin1String(control))->isEnabled(), control);
        }
        // A button that does nothing looks it: its label is not drawn in the enabled text colour.
        const auto colour = [](QObject* object, const char* name) { return object->property(name).value<QColor>(); };
        const auto palette = [](QObject* object, const char* group) {
            return object->property("palette").value<QObject*>()->property(group).value<QObject*>();
        };
        QObject* label = item(QStringLiteral("checkForUpdates"))->property("contentItem").value<QObject*>();
        QVERIFY(label);
        QVERIFY(colour(label, "color") != colour(palette(shownWindow(), "active"), "buttonText"));
        QVERIFY(clickItem(QStringLiteral("checkForUpdates")));
        screenshot(QStringLiteral("updates-unconfigured-pane"));
        QTest::qWait(1500);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!entry->isEnabled());
        QCOMPARE(proxy.requests.size(), 0);
        QCOMPARE(proxy.openConnections(), 0);
    }
};

QUILLFEN_TEST(UnconfiguredUpdatesX11Test)
#include "UnconfiguredUpdatesX11Test.moc"
