#include "Analytics/DeviceAnalytics.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/x11/SettingsTwin.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray capturePath = "/i/v0/e/";
const QByteArray withdrawalPath = "/api/privacy/withdrawals";
const QString projectKey = QStringLiteral("phc_0123456789012345678901234567890123456789abcd");

// Where the Privacy pane's analytics switch is inside the settings window, from a twin of the
// window in this process; (-1, -1) when it has none.
QPoint analyticsSwitch() {
    SettingsTwin twin(SettingsTab::privacy);
    return twin.show() ? twin.centre(QStringLiteral("analyticsToggle/switch")) : QPoint(-1, -1);
}

// Starts the program with a deployment's values laid over its information dictionary.
bool startConfigured(QProcess& app, const QTemporaryDir& home, const QJsonObject& values,
                     const QStringList& arguments = {}) {
    const QString path = home.filePath(QStringLiteral("info-override.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(values).toJson()) < 0) {
        return false;
    }
    file.close();
    QProcessEnvironment env = appEnvironment(home);
    env.insert(QStringLiteral("QUILLFEN_INFO_OVERRIDE"), path);
    return startApp(app, env, arguments);
}

// The analytics state of the program's data folder, or of the demo's own.
QString statePath(const QTemporaryDir& home, const QString& folder = QStringLiteral("Norvash")) {
    return home.filePath(QStringLiteral("data/%1/device-analytics.json").arg(folder));
}

QJsonObject stateFile(const QTemporaryDir& home, const QString& folder = QStringLiteral("Norvash")) {
    QFile file(statePath(home, folder));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QJsonObject body(const LoopbackHttpServer::Request& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Distinct events of that name (and flow) the server saw; a retried event counts once.
int countEvents(const LoopbackHttpServer& server, const QString& name, const QString& flow = {}) {
    QSet<QString> ids;
    for (const auto& request : server.requests) {
        const QJsonObject json = body(request);
        const QJsonObject properties = json.value(QStringLiteral("properties")).toObject();
        if (json.value(QStringLiteral("event")).toString() == name &&
            (flow.isEmpty() || properties.value(QStringLiteral("flow")) == flow)) {
            ids.insert(properties.value(QStringLiteral("$insert_id")).toString());
        }
    }
    return int(ids.size());
}

bool anyRequestContains(const LoopbackHttpServer& server, const QByteArray& text) {
    return std::any_of(server.requests.cbegin(), server.requests.cend(), [&](const auto& request) {
        return request.body.contains(text) || request.target.contains(text);
    });
}

QByteArray configFile(const QTemporaryDir& home) {
    QFile file(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens Settings from the bar and goes to the Privacy pane; false when it did not show.
// A demo opens its bar by itself: the shortcut would close it again.
bool openPrivacyPane(bool barAlreadyOpen = false) {
    const bool barOpen = barAlreadyOpen ? !waitUntilKeyed(visibleBar).isEmpty() : !openBar().isEmpty();
    const QString panes = QStringLiteral("(General|Model|Updates|Privacy|About)");
    if (!barOpen || !pressKeys(QStringLiteral("ctrl+comma")) ||
        !waitFor([&] { return !visibleWindowTitled(panes).isEmpty(); })) {
        return false;
    }
    if (stepSettingsTo(QStringLiteral("Privacy"), QStringLiteral("ctrl+shift+Tab")).isEmpty()) {
        return false;
    }
    QTest::qWait(500);
    return true;
}

// A deployment that names a capture host on `server` and no project key.
QJsonObject hostOnly(const LoopbackHttpServer& server) {
    return {{QStringLiteral("QuillfenAnalyticsHost"), QStringLiteral("127.0.0.1:%1").arg(server.port())}};
}

// Starts the program on `hostOnly(server)` with the server accepting everything; true once the
// program has made its identifier.
bool startOnHostOnly(QProcess& app, const QTemporaryDir& home, LoopbackHttpServer& server) {
    server.fallback = LoopbackHttpServer::Response::json(200, R"({"status":1})");
    return startConfigured(app, home, hostOnly(server)) &&
           waitFor([&] { return stateFile(home).contains(QStringLiteral("identifier")); }, 10000);
}

void stop(QProcess& app) {
    if (app.state() == QProcess::Running) {
        app.terminate();
        app.waitForFinished(10000);
    }
}

} // namespace

// Analytics in the real program: what reaches a capture service on loopback, the switch in the
// Privacy pane, and a deployment without values or a demo that sends nothing.
class AnalyticsX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutProjectKeyNothingIsSent() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startOnHostOnly(app, home, server));
        QVERIFY(copyWithXclip("nothing leaves"));
        QVERIFY(waitFor([&] { return stateFile(home).value(QStringLiteral("pendingEvents")).toArray().size() >= 3; },
                        5000));
        QTest::qWait(1000);
        QVERIFY(server.requests.isEmpty());
        QCOMPARE(server.openConnections(), 0);
        stop(app);
    }

    // The default build names no analytics service: copies are captured, yet no analytics state is
    // recorded or written.
    void withoutAServiceNothingIsRecorded() {
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startConfigured(app, home, QJsonObject{}));
        const QString store = home.filePath(QStringLiteral("data/Norvash/store.json"));
        const auto captured = [&] {
            QFile file(store);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("no analytics here");
        };
        // The program may not be watching the clipboard yet: it is copied again until it is.
        for (int attempt = 0; attempt < 5 && !captured(); ++attempt) {
            QVERIFY(copyWithXclip("no analytics here"));
            waitFor(captured, 3000);
        }
        QVERIFY2(captured(), "the copy was not captured");
        QTest::qWait(1000);
        QVERIFY2(!QFileInfo::exists(statePath(home)), "an analytics state file was written");
        QVERIFY(app.state() == QProcess::Running);
        stop(app);
    }

    void copiesReachTheServerUntilSwitchedOff() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route(capturePath, LoopbackHttpServer::Response::json(200, R"({"status":1})"));
        server.route(withdrawalPath, LoopbackHttpServer::Response::json(202, R"({"status":"received"})"));
        QTemporaryDir home;
        QProcess app;
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QVERIFY(startConfigured(app, home,
                                {{QStringLiteral("QuillfenAnalyticsHost"), host},
                                 {QStringLiteral("QuillfenAnalyticsProjectKey"), projectKey},
                                 {QStringLiteral("QuillfenPrivacyServiceHost"), host}}));

        // The first start switches an undecided user on, under a fresh lower-case identifier.
        QVERIFY(waitFor([&] { return countEvents(server, QStringLiteral("app_first_observed")) == 1; }, 10000));
        const QString identifier = stateFile(home).value(QStringLiteral("identifier")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(identifier).hasMatch());

        const QByteArray secret = "canary copied text 7731";
        QVERIFY(copyWithXclip(secret));
        QVERIFY(waitFor(
            [&] {
                return countEvents(server, QStringLiteral("business_flow_completed"), QStringLiteral("clipboard")) == 1;
            },
            5000));
        QVERIFY(!anyRequestContains(server, secret));
        QVERIFY(!anyRequestContains(server, "canary"));

        // A failing service keeps the events; the next report's pass delivers them.
        server.route(capturePath, LoopbackHttpServer::Response::json(500, R"({"status":1})"));
        QVERIFY(copyWithXclip("second copy"));
        QVERIFY(waitFor(
            [&] {
                return countEvents(server, QStringLiteral("business_flow_started"), QStringLiteral("clipboard")) >= 2;
            },
            5000));
        QTest::qWait(500);
        QVERIFY(stateFile(home).value(QStringLiteral("pendingEvents")).toArray().size() >= 2);
        server.route(capturePath, LoopbackHttpServer::Response::json(200, R"({"status":1})"));
        QVERIFY(copyWithXclip("third copy"));
        QVERIFY(
            waitFor([&] { return stateFile(home).value(QStringLiteral("pendingEvents")).toArray().isEmpty(); }, 8000));
        QCOMPARE(countEvents(server, QStringLiteral("business_flow_completed"), QStringLiteral("clipboard")), 3);

        // Off through the Privacy pane: one withdrawal for the identifier used so far.
        const QPoint switchCentre = analyticsSwitch();
        QVERIFY2(switchCentre.x() >= 0, "the Privacy pane has no analytics switch");
        QVERIFY2(openPrivacyPane(), "the Privacy pane did not open");
        const qsizetype before = server.requests.size();
        QVERIFY(clickAt(clientOrigin(visibleWindowTitled(QStringLiteral("Privacy"))) + switchCentre));
        QVERIFY(waitFor([&] { return server.requests.size() > before; }, 5000));
        QTest::qWait(500);
        QCOMPARE(server.requests.size(), before + 1);
        QCOMPARE(server.requests.last().path(), withdrawalPath);
        QCOMPARE(body(server.requests.last()).value(QStringLiteral("distinct_id")).toString(), identifier);
        QVERIFY(waitFor([&] { return stateFile(home).contains(QStringLiteral("lastReceiptID")); }, 5000));
        QCOMPARE(stateFile(home).value(QStringLiteral("choice")).toString(), QStringLiteral("declined"));

        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTest::qWait(500);
        QVERIFY(copyWithXclip("after switching off"));
        QTest::qWait(1500);
        QCOMPARE(server.requests.size(), before + 1);
        QVERIFY(app.state() == QProcess::Running);
        stop(app);
    }

    // A state file cut off mid-write may hold a deletion request never sent. Collection stays
    // paused and the Privacy pane keeps saying so through copies and the switch; Keep Analytics Off
    // moves the file aside before its write, says so in a window, and only then may the switch work.
    void aCutOffStateStaysOffUntilKeptAside() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route(capturePath, LoopbackHttpServer::Response::json(200, R"({"status":1})"));
        server.route(withdrawalPath, LoopbackHttpServer::Response::json(202, R"({"status":"received"})"));
        QTemporaryDir home;
        const QByteArray cutOff("{\"pendingWithdrawals\":[{\"requestID\":\"req-1\",\"identifier\":\"old-identifier-"
                                "1234\"}],\"choice\":\"declined\",\"firstDeliv");
        QVERIFY(QDir().mkpath(QFileInfo(statePath(home)).path()));
        {
            QFile file(statePath(home));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cutOff) == cutOff.size());
        }
        // Where the switch and the button are while the pane shows the failure: a twin over a state
        // that cannot be read either.
        QPoint switchCentre;
        QPoint keepOffCentre;
        {
            QTemporaryDir twinFolder;
            QFile twinState(twinFolder.filePath(QStringLiteral("device-analytics.json")));
            QVERIFY(twinState.open(QIODevice::WriteOnly) && twinState.write(cutOff) == cutOff.size());
            twinState.close();
            MemoryUserDefaults twinDefaults;
            DeviceAnalytics::Options options;
            options.storageURL = twinState.fileName();
            options.endpoints.captureHost = QStringLiteral("127.0.0.1:9");
            DeviceAnalytics::setShared(std::make_unique<DeviceAnalytics>(twinDefaults, std::move(options)));
            SettingsTwin twin(SettingsTab::privacy);
            QVERIFY(twin.show());
            switchCentre = twin.centre(QStringLiteral("analyticsToggle/switch"));
            keepOffCentre = twin.centre(QStringLiteral("keepAnalyticsOff"));
            DeviceAnalytics::setShared(nullptr);
        }
        QVERIFY2(switchCentre.x() >= 0 && keepOffCentre.x() >= 0, "the failure shows no switch or button");

        QProcess app;
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QVERIFY(startConfigured(app, home,
                                {{QStringLiteral("QuillfenAnalyticsHost"), host},
                                 {QStringLiteral("QuillfenAnalyticsProjectKey"), projectKey},
                                 {QStringLiteral("QuillfenPrivacyServiceHost"), host}}));
        const auto captured = [&] { return storedClips(home) >= 1; };
        for (int attempt = 0; attempt < 5 && !captured(); ++attempt) {
            QVERIFY(copyWithXclip("a copy after a cut-off state"));
            waitFor(captured, 3000);
        }
        QVERIFY2(captured(), "the copy was not captured");
        QVERIFY2(openPrivacyPane(), "the Privacy pane did not open");
        const QString pane = visibleWindowTitled(QStringLiteral("Privacy"));
        QVERIFY(clickAt(clientOrigin(pane) + switchCentre));
        QTest::qWait(1500);
        QVERIFY2(server.requests.isEmpty(), "analytics was switched on over a state it could not read");
        QCOMPARE(readFile(statePath(home)), cutOff);

        QVERIFY(clickAt(clientOrigin(pane) + keepOffCentre));
        const QDir data(QFileInfo(statePath(home)).path());
        const auto aside = [&] { return data.entryList({QStringLiteral("device-analytics.unreadable-*.json")}); };
        QVERIFY(waitFor([&] { return aside().size() == 1; }, 5000));
        QCOMPARE(readFile(data.filePath(aside().first())), cutOff);
        QVERIFY(waitFor([&] { return stateFile(home).value(QStringLiteral("choice")) == QStringLiteral("declined"); }));
        QVERIFY2(waitFor([] { return !visibleWindowTitled(QStringLiteral("Quillfen")).isEmpty(); }),
                 "no window said where the state is kept");
        QVERIFY(pressKeys(QStringLiteral("Return")));

        // Now the choice is the user's again.
        QVERIFY(waitFor([&] { return !visibleWindowTitled(QStringLiteral("Privacy")).isEmpty(); }));
        QVERIFY(clickAt(clientOrigin(visibleWindowTitled(QStringLiteral("Privacy"))) + switchCentre));
        QVERIFY(waitFor([&] { return countEvents(server, QStringLiteral("app_first_observed")) == 1; }, 10000));
        QCOMPARE(aside().size(), 1);
        QVERIFY(app.state() == QProcess::Running);
        stop(app);
    }

    // Switching analytics off in the demo changes the demo alone: the real run's configuration file
    // gains no barrier and its state file stays as it was.
    void demoSwitchLeavesTheRealChoice() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startOnHostOnly(app, home, server));
        stop(app);
        const QJsonObject realState = stateFile(home);
        QVERIFY(!configFile(home).contains("withdrawal-barrier"));

        // The demo is given the real state, so its switch starts on.
        const QString demoState = statePath(home, QStringLiteral("Quillfen-Demo"));
        QVERIFY(QDir().mkpath(QFileInfo(demoState).path()));
        QVERIFY(QFile::copy(statePath(home), demoState));
        const QPoint switchCentre = analyticsSwitch();
        QVERIFY2(switchCentre.x() >= 0, "the Privacy pane has no analytics switch");
        QVERIFY(startConfigured(app, home, hostOnly(server), {QStringLiteral("--demo")}));
        QVERIFY2(openPrivacyPane(true), "the Privacy pane did not open");
        QVERIFY(clickAt(clientOrigin(visibleWindowTitled(QStringLiteral("Privacy"))) + switchCentre));
        QVERIFY(waitFor(
            [&] {
                return stateFile(home, QStringLiteral("Quillfen-Demo")).value(QStringLiteral("choice")) ==
                       QStringLiteral("declined");
            },
            5000));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        stop(app);
        QVERIFY2(!configFile(home).contains("withdrawal-barrier"), "the demo wrote the real run's barrier");
        QCOMPARE(stateFile(home), realState);
    }

    // The demo sends nothing, even with analytics on, events waiting and a deployment that names
    // the capture service; a search in its bar is still recorded.
    void demoSendsNothing() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route(capturePath, LoopbackHttpServer::Response::json(500, R"({"status":1})"));
        QTemporaryDir home;
        QProcess app;
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
        const QJsonObject deployment{{QStringLiteral("QuillfenAnalyticsHost"), host},
                                     {QStringLiteral("QuillfenAnalyticsProjectKey"), projectKey},
                                     {QStringLiteral("QuillfenPrivacyServiceHost"), host}};
        // An ordinary first start switches analytics on; the failing service keeps its events.
        QVERIFY(startConfigured(app, home, deployment));
        QVERIFY(waitFor([&] { return countEvents(server, QStringLiteral("app_first_observed")) == 1; }, 10000));
        QVERIFY(
            waitFor([&] { return !stateFile(home).value(QStringLiteral("pendingEvents")).toArray().isEmpty(); }, 5000));
        stop(app);

        // The demo keeps its data apart: it is given that state, switched on with events waiting.
        const QString demoState = statePath(home, QStringLiteral("Quillfen-Demo"));
        QVERIFY(QDir().mkpath(QFileInfo(demoState).path()));
        QVERIFY(QFile::copy(statePath(home), demoState));
        const auto demoPending = [&] {
            return stateFile(home, QStringLiteral("Quillfen-Demo"))
                .value(QStringLiteral("pendingEvents"))
                .toArray()
                .size();
        };
        const qsizetype waiting = demoPending();
        server.route(capturePath, LoopbackHttpServer::Response::json(200, R"({"status":1})"));
        server.requests.clear();
        QVERIFY(startConfigured(app, home, deployment, {QStringLiteral("--demo")}));
        QTest::qWait(2500);
        // A search typed into the bar; a loaded machine may drop the first keys, so it types again.
        const auto reported = [&] { return !server.requests.isEmpty() || demoPending() > waiting; };
        for (int attempt = 0; attempt < 3 && !reported(); ++attempt) {
            if (visibleBar().isEmpty() && openBar().isEmpty()) {
                continue;
            }
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("a")});
            waitFor(reported, 3000);
        }
        // The search was recorded all the same, so the demo did have something to send; a loaded
        // machine may write the state later than the typing loop looked.
        QVERIFY2(waitFor([&] { return demoPending() > waiting; }), "the search was not recorded");
        QTest::qWait(1500);
        QVERIFY2(server.requests.isEmpty(), "the demo sent a request");
        QCOMPARE(server.openConnections(), 0);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(app.state() == QProcess::Running);
        stop(app);
    }
};

QUILLFEN_TEST(AnalyticsX11Test)
#include "AnalyticsX11Test.moc"
