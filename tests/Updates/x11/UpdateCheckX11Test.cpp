/*
 * Drives the started program through its tray menu, settings window and alerts, and judges it by
 * the texts shown and the requests two loopback servers record. A test sets the feed server's
 * answers, arms answerNextDialog() for the expected alert, and only then triggers the check. The
 * program, both servers and their request lists last for the whole run. Qt Test runs the functions
 * in the order they are declared, so earlier requests and the analytics switch carry over, and
 * later tests compare counts with a starting value.
 */
#include "Analytics/DeviceAnalytics.h"
#include "Settings/Window/SettingsTab.h"
#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"
#include "Updates/SignedFeed.h"
#include "Updates/UpdateSettings.h"

#include <QDesktopServices>
#include <QMessageBox>

using namespace SettingsWindowDriver;
using Command = AppMenuCommands::Command;
using Response = LoopbackHttpServer::Response;

namespace {

const QByteArray feedPath = "/appcast.xml";
const QByteArray archivePath = "/Quillfen-2.0.tar.gz";
const QByteArray capturePath = "/i/v0/e/";
const QByteArray withdrawalPath = "/api/privacy/withdrawals";

// Receives the folders the program shows in the file manager.
class ShownFolders : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival and not cleared between tests.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler, so renaming it breaks the
    // link at run time, not at compile time.
    void show(const QUrl& url) { urls.append(url); }
};

// The text of an alert: its message and its details.
QString alertText(QWidget* dialog) {
    // The cast gives null for a dialog that is not a message box, and the text is then empty.
    auto* box = qobject_cast<QMessageBox*>(dialog);
    return box ? box->text() + QLatin1Char('\n') + box->informativeText() : QString();
}

// Clicks the button's centre in screen coordinates. False means the button was not found or the
// click failed.
bool clickDialogButton(QWidget* dialog, const QString& text) {
    QPushButton* button = dialogButton(dialog, text);
    return button && clickAt(button->mapToGlobal(button->rect().center()));
}

} // namespace

// "Check for Updates" in the real program, with the feed, its key and the analytics service of a
// deployment on loopback: the tray's entry offers a newer release and saves its verified archive, the
// Updates pane's button reports a tampered feed without fetching any archive, and what the updater
// fails at reaches analytics only while the user has analytics on.
class UpdateCheckX11Test : public QObject {
    Q_OBJECT
private:
    LoopbackHttpServer feed;
    LoopbackHttpServer analytics;
    KeyPair key;
    // 16 bytes repeated 512 times, 8192 in all. The length and signature in the feed are computed
    // from these same bytes, so the three agree.
    const QByteArray archive = QByteArray("release archive ").repeated(512);
    ShownFolders folders;

    // Routes the feed, its signature and the archive. A null argument signs the feed body
    // properly, while any other value is sent as the feed's signature unchanged. The archive's own
    // signature is genuine either way, so a test that passes a forged one breaks the feed's
    // signature alone.
    void serve(const QByteArray& feedSignature) {
        const QByteArray body = feedFor(feed.url(QString::fromLatin1(archivePath)), archive.size(), key.sign(archive));
        feed.route(feedPath, Response::text(200, body, "application/rss+xml"));
        // The signature covers the exact bytes of body, so the text must not change between
        // signing and routing.
        feed.route(feedPath + ".sig",
                   Response::text(200, (feedSignature.isNull() ? key.sign(body) : feedSignature).toBase64()));
        feed.route(archivePath, Response::text(200, archive, "application/gzip"));
    }

    // Counts over the whole run, not just the current test.
    int archiveRequests() const {
        return int(std::count_if(feed.requests.cbegin(), feed.requests.cend(),
                                 [](const auto& request) { return request.path() == archivePath; }));
    }

    // The updater's diagnostics the analytics service received, as "area:code".
    QStringList diagnostics() const {
        QStringList found;
        for (const auto& request : analytics.requests) {
            // A body that is not a JSON object becomes an empty object here, and the event name
            // below then does not match.
            const QJsonObject event = QJsonDocument::fromJson(request.body).object();
            const QJsonObject properties = event.value(QStringLiteral("properties")).toObject();
            if (event.value(QStringLiteral("event")) == QLatin1String("app_diagnostic")) {
                found.append(properties.value(QStringLiteral("diagnostic_area")).toString() + QLatin1Char(':') +
                             properties.value(QStringLiteral("error_code")).toString());
            }
        }
        // The result tells which codes arrived, in order of first arrival, but not how often.
        found.removeDuplicates();
        return found;
    }

    // The settings window on a pane, opened from the tray when it is not up; false when it did not show.
    static bool showPane(const QString& pane, const QString& title) {
        // The tray is used only when no window is up. Since the window appears some time after the
        // menu choice, the code waits until it is both shown and active.
        if (!shownWindow() && (!chooseFromTrayMenu(Command::settings) ||
                               !waitFor([] { return shownWindow() && shownWindow()->isActive(); }))) {
            return false;
        }
        QTest::qWait(400);
        // The pane's id and its title are separate: for "updates" the item clicked is
        // "pane-updates", and success means the window's title has become "Updates".
        const bool shown = clickItem(QStringLiteral("pane-") + pane) && waitFor([&] { return shownTitle() == title; });
        QTest::qWait(300);
        return shown;
    }

    // Presses the Updates pane's "Check for Updates" and answers the "Update Error" alert; its text,
    // or what went wrong.
    QString checkFromPaneExpectingError(const QString& screenshotName) {
        // Shared with the callback, which may still be armed when this function gives up and
        // returns early. A local string captured by reference would then be gone.
        auto text = std::make_shared<QString>();
        // Armed before the button is pressed, so the alert cannot open unanswered. The callback
        // copies the text before Return closes the dialog.
        auto answered = answerNextDialog(
            [text, screenshotName](QWidget* dialog) {
                *text = alertText(dialog).trimmed();
                screenshot(screenshotName);
                pressKeys(QStringLiteral("Return"));
            },
            QStringLiteral("Update Error"));
        // The early results are plain words that match no expected alert, so a failing comparison
        // shows which step stopped.
        if (!showPane(QStringLiteral("updates"), QStringLiteral("Updates")) ||
            !clickItem(QStringLiteral("checkForUpdates"))) {
            return QStringLiteral("no button");
        }
        if (!waitFor([answered] { return *answered; })) {
            return QStringLiteral("no alert");
        }
        return *text;
    }

    // The control is a toggle, so a click when analytics is already in the wanted state would turn
    // it the wrong way; that case returns false without clicking. Success means the program's own
    // state has changed, not just that the click landed.
    static bool switchAnalytics(bool on) {
        return showPane(QStringLiteral("privacy"), QStringLiteral("Privacy")) &&
               DeviceAnalytics::shared().enabled() != on && clickItem(QStringLiteral("analyticsToggle/switch")) &&
               waitFor([on] { return DeviceAnalytics::shared().enabled() == on; });
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // Both servers have to listen before the deployment is put together, because it holds
        // their addresses and ports.
        QVERIFY(feed.listen());
        QVERIFY(analytics.listen());
        // Routed before the program starts, since its first start already sends to analytics.
        analytics.route(capturePath, Response::json(200, R"({"status":1})"));
        analytics.route(withdrawalPath, Response::json(202, R"({"status":"received"})"));
        // File addresses the program opens now go to folders instead of the desktop's file
        // manager.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "show");
        const QString host = QStringLiteral("127.0.0.1:%1").arg(analytics.port());
        // The inserts below replace entries of the same name in the base deployment. Analytics and
        // the privacy service share one server and are told apart by path.
        QJsonObject deployment = siteDeployment();
        deployment.insert(QStringLiteral("QuillfenDistributionChannel"), QStringLiteral("direct"));
        deployment.insert(QStringLiteral("UpdateFeedURL"), feed.url(QString::fromLatin1(feedPath)).toString());
        deployment.insert(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(key.publicKey.toBase64()));
        deployment.insert(QStringLiteral("QuillfenAnalyticsHost"), host);
        deployment.insert(QStringLiteral("QuillfenAnalyticsProjectKey"),
                          QStringLiteral("phc_0123456789012345678901234567890123456789abcd"));
        deployment.insert(QStringLiteral("QuillfenPrivacyServiceHost"), host);
        QVERIFY(startProgram(deployment));
        QVERIFY(UpdateSettings::shared().isConfigured());
        // The first start switches analytics on and says so.
        QVERIFY(waitFor([] { return DeviceAnalytics::shared().enabled(); }));
        // Besides proving that analytics works, this leaves the request list non-empty, which a
        // later call to last() depends on.
        QVERIFY(waitFor([this] { return !analytics.requests.isEmpty(); }));
    }

    void cleanupTestCase() {
        // The handler is a member of this object, so it is unregistered before the object goes
        // away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
    }

    void trayCheckOffersTheNewerReleaseAndSavesItsVerifiedArchive() {
        // A null signature makes serve() sign the feed properly.
        serve({});
        QVERIFY(AppController::shared().menuCommands().action(Command::checkForUpdates)->isEnabled());
        auto offered = std::make_shared<QString>();
        auto saved = std::make_shared<QString>();
        // A pointer to a pointer: the outer one exists at once so the test can poll it, while the
        // inner one stays null until the first alert's callback arms the second answer.
        auto downloaded = std::make_shared<std::shared_ptr<bool>>();
        // The answer for the second alert is armed inside the first one's callback, ahead of the
        // click on Download that leads to it.
        auto offer = answerNextDialog(
            [offered, saved, downloaded](QWidget* dialog) {
                *offered = alertText(dialog);
                screenshot(QStringLiteral("update-available"));
                *downloaded = answerNextDialog(
                    [saved](QWidget* done) {
                        *saved = qobject_cast<QMessageBox*>(done)->informativeText();
                        screenshot(QStringLiteral("update-downloaded"));
                        pressKeys(QStringLiteral("Return"));
                    },
                    QStringLiteral("Update Downloaded"));
                clickDialogButton(dialog, QStringLiteral("Download"));
            },
            QStringLiteral("Update Available"));
        QVERIFY(chooseFromTrayMenu(Command::checkForUpdates));
        QVERIFY2(waitFor([offer] { return *offer; }), "no update offered");
        // The alert shows the feed's shortVersion, "2.0", not the build number 7 by which the
        // release is listed.
        QVERIFY2(offered->contains(QLatin1String("Quillfen 2.0 is now available; you have 1.0.0.")),
                 qPrintable(*offered));
        // The inner pointer is tested first, as it is still null if the offer was never answered.
        QVERIFY2(waitFor([downloaded] { return *downloaded && **downloaded; }), "nothing downloaded");
        // An absolute count works here because this test runs first and nothing has fetched the
        // archive before it.
        QCOMPARE(archiveRequests(), 1);
        // The alert's details are used as the path as they stand, so they must hold the file's
        // path and nothing else.
        QFile file(*saved);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(*saved));
        QCOMPARE(file.readAll(), archive);
        QVERIFY(waitFor([this] { return !folders.urls.isEmpty(); }));
        // The program shows the folder that holds the archive, not the archive itself.
        QCOMPARE(folders.urls.last(), QUrl::fromLocalFile(QFileInfo(*saved).absolutePath()));
        // A release offered and taken is no failure.
        QTest::qWait(1000);
        // An absence cannot be polled for, so the pause above gives a stray report time to arrive.
        QCOMPARE(diagnostics(), QStringList());
        // Waits until the updater is free again, so the next test can start a check.
        QVERIFY(waitFor([] { return UpdateSettings::shared().canCheck(); }));
    }

    void paneCheckOfATamperedFeedShowsAnErrorAndFetchesNoArchive() {
        // A well-formed signature from the right key, but over other data. Its length and encoding
        // are in order, so only verifying it against the feed can reject it.
        QByteArray forged = key.sign("another feed");
        serve(forged);
        QVERIFY(showPane(QStringLiteral("updates"), QStringLiteral("Updates")));
        // The previous test has already fetched the archive once, so the count is compared with
        // this starting value.
        const int archivesBefore = archiveRequests();
        const qsizetype before = feed.requests.size();
        const QString text = checkFromPaneExpectingError(QStringLiteral("update-tampered"));
        QCOMPARE(text, QStringLiteral("The update could not be verified, so nothing was saved."));
        // The two requests are the feed and its signature; a fetch of the archive would make
        // three.
        QCOMPARE(feed.requests.size() - before, 2);
        QCOMPARE(archiveRequests(), archivesBefore);
        // The report travels separately from the alert and may come later, so it is polled for.
        QVERIFY2(waitFor([this] { return diagnostics().contains(QLatin1String("updater:invalid_token")); }),
                 qPrintable(diagnostics().join(QLatin1Char(' '))));
        // Closing the alert has to leave the settings window open and active again.
        QVERIFY(shownWindow() && waitFor([] { return shownWindow()->isActive(); }));
    }

    // A feed the server refuses: recorded only once analytics is back on.
    void failuresReachAnalyticsOnlyWhileItIsOn() {
        feed.route(feedPath, Response::text(500, "unavailable"));
        QVERIFY(switchAnalytics(false));
        // Switching analytics off sends a withdrawal, and it has to be the latest request before
        // the failing check begins.
        QVERIFY(waitFor([this] { return analytics.requests.last().path() == withdrawalPath; }));
        QCOMPARE(checkFromPaneExpectingError(QStringLiteral("update-refused")),
                 QStringLiteral("The update information could not be read. Try again later."));
        QTest::qWait(1500);
        QVERIFY(!diagnostics().contains(QLatin1String("updater:invalid_response")));
        // With nothing pending, the failure was not merely held back to be sent once analytics is
        // on again.
        QCOMPARE(DeviceAnalytics::shared().coordinator().state().pendingEventCount(), 0);

        QVERIFY(switchAnalytics(true));
        // Repeats the same failure with analytics on. The code was shown to be absent above, so
        // finding it in the run-wide list now can come only from after that point.
        QCOMPARE(checkFromPaneExpectingError(QStringLiteral("update-refused-reported")),
                 QStringLiteral("The update information could not be read. Try again later."));
        QVERIFY2(waitFor([this] { return diagnostics().contains(QLatin1String("updater:invalid_response")); }),
                 qPrintable(diagnostics().join(QLatin1Char(' '))));
    }

    // A signed feed whose newer release lies only at a plain-http address elsewhere: the user hears
    // that it cannot be used, not that there is nothing new, and nothing is fetched.
    void paneCheckOfANewerReleaseOverPlainHttpSaysItCannotBeUsed() {
        // Built by hand because serve() points the archive at the loopback server. The archive and
        // the feed are both properly signed, so the address is the only reason to refuse the
        // release.
        const QByteArray body = feedFor(QUrl(QStringLiteral("http://updates.example.org/Quillfen-2.0.tar.gz")),
                                        archive.size(), key.sign(archive));
        feed.route(feedPath, Response::text(200, body, "application/rss+xml"));
        feed.route(feedPath + ".sig", Response::text(200, key.sign(body).toBase64()));
        const qsizetype before = feed.requests.size();
        QCOMPARE(checkFromPaneExpectingError(QStringLiteral("update-insecure")),
                 QStringLiteral("A newer version is available, but its download address is not secure, so it "
                                "could not be used."));
        // Just the feed and its signature were asked for.
        QCOMPARE(feed.requests.size() - before, 2);
    }
};

QUILLFEN_TEST(UpdateCheckX11Test)
#include "UpdateCheckX11Test.moc"
