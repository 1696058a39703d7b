/*
 * Drives the permission logic against a fake system that returns scripted codes and counts what it
 * was asked to do. The browser checks run off the test's thread, so tests start an action, look at
 * the state it sets at once, then wait for the busy state to clear before reading the outcome. A
 * semaphore can hold a check in place to show what is refused meanwhile. The fake is shared by the
 * tests and reset before each one, together with a fresh object under test.
 */
#include "BrowserLinks/BrowserPermissions.h"
#include "Support/TestRegistry.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

// Lets the enum travel through QVariant, which the data tables need for their Kind columns. It has
// to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(BrowserPermissionStatus::Kind)

namespace {

// Scripted answers per browser and ask flag; records every check and every settings request.
struct FakeSystem {
    // Held while a check looks up its code and records itself, since that happens on another
    // thread than the test's.
    QMutex mutex;
    // A browser without an entry yields 0, the code for allowed, so tests set just the browsers
    // that should answer otherwise.
    QHash<LinkBrowser, int> checkCodes;
    QHash<LinkBrowser, int> askCodes;
    QList<QPair<LinkBrowser, bool>> checks;
    // When set, each check takes one permit before it records anything. The semaphore belongs to
    // the test that sets it.
    QSemaphore* gate = nullptr;
    // The result both settings openers report: true if the settings window came up.
    bool settingsOpen = false;
    int automationOpened = 0;
    int pasteSettingsOpened = 0;
    int pasteRequests = 0;
    bool trusted = true;

    // The functions capture this object by address, so it must outlive whatever they are handed
    // to.
    BrowserPermissions::Operations operations() {
        BrowserPermissions::Operations o;
        o.permission = [this](LinkBrowser browser, bool ask) {
            // Waiting comes before locking; the other way round, a held check would keep the mutex
            // for as long as it waits.
            if (gate) {
                gate->acquire();
            }
            const QMutexLocker lock(&mutex);
            checks.append({browser, ask});
            return ask ? askCodes.value(browser) : checkCodes.value(browser);
        };
        o.openAutomationSettings = [this] {
            ++automationOpened;
            return settingsOpen;
        };
        o.checkPaste = [this] { return trusted; };
        o.requestPaste = [this] { ++pasteRequests; };
        o.openPastePrivacySettings = [this] {
            ++pasteSettingsOpened;
            return settingsOpen;
        };
        return o;
    }
};

using Kind = BrowserPermissionStatus::Kind;

} // namespace

// What the program may do with each browser: checks in order without asking, asks once for the
// browser the user chose, points to the desktop's settings, and never runs two checks at once.
class BrowserPermissionsTest : public QObject {
    Q_OBJECT
private:
    // Declared before the object that calls into it, and therefore destroyed after it.
    FakeSystem system;
    std::unique_ptr<BrowserPermissions> permissions;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no counts or
    // codes carry over between rows.
    void init() {
        system.checkCodes.clear();
        system.askCodes.clear();
        system.checks.clear();
        system.gate = nullptr;
        system.settingsOpen = false;
        system.automationOpened = 0;
        system.pasteSettingsOpened = 0;
        system.pasteRequests = 0;
        system.trusted = true;
        permissions = std::make_unique<BrowserPermissions>(system.operations());
    }

    void codesBecomeStatuses_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("allowed") << 0 << Kind::allowed;
        QTest::newRow("not running") << -600 << Kind::notRunning;
        QTest::newRow("not asked") << -1744 << Kind::needsPermission;
        QTest::newRow("refused") << -1743 << Kind::denied;
        QTest::newRow("no target description") << -50 << Kind::failed;
    }

    void codesBecomeStatuses() {
        QFETCH(int, code);
        QFETCH(Kind, kind);
        QCOMPARE(BrowserPermissionStatus::fromCode(code).kind, kind);
        // The status keeps its code: two different codes compare as different statuses.
        QVERIFY(BrowserPermissionStatus::fromCode(-50) != BrowserPermissionStatus::fromCode(-51));
    }

    void aRefreshChecksEveryBrowserInOrderWithoutAsking() {
        system.checkCodes[LinkBrowser::chromium] = -600;
        system.checkCodes[LinkBrowser::chrome] = -1744;
        // Paste access is looked at within refresh() itself, so its result is checked below
        // without waiting for the browsers.
        system.trusted = false;
        QSignalSpy statuses(permissions.get(), &BrowserPermissions::statusesChanged);
        QSignalSpy refreshing(permissions.get(), &BrowserPermissions::isRefreshingChanged);
        permissions->refresh();
        QVERIFY(permissions->isRefreshing());
        QVERIFY(!permissions->pasteGranted());
        QTRY_VERIFY(!permissions->isRefreshing());
        // One signal for each browser's status, and two for the refreshing flag: once on, once
        // off.
        QCOMPARE(statuses.size(), 3);
        QCOMPARE(refreshing.size(), 2);
        QCOMPARE(system.checks,
                 (QList<QPair<LinkBrowser, bool>>{
                     {LinkBrowser::chrome, false}, {LinkBrowser::chromium, false}, {LinkBrowser::edge, false}}));
        QCOMPARE(permissions->status(LinkBrowser::chrome).kind, Kind::needsPermission);
        QCOMPARE(permissions->status(LinkBrowser::chromium).kind, Kind::notRunning);
        QCOMPARE(permissions->status(LinkBrowser::edge).kind, Kind::allowed);
        // Storing the same status again still tells the observers.
        permissions->refresh();
        QTRY_COMPARE(statuses.size(), 6);
    }

    void askingHappensOnlyForABrowserNeverAsked_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("settingsOpen");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("automationOpened");
        QTest::addColumn<bool>("openFailed");
        // -1744 leads to a second check with the ask flag set, and its answer 0 becomes the final
        // status: two checks, no settings opened.
        QTest::newRow("asked, allowed") << -1744 << 0 << false << Kind::allowed << 2 << 0 << false;
        QTest::newRow("asked, refused") << -1744 << -1743 << false << Kind::denied << 2 << 0 << false;
        // After an earlier refusal no second check is made. The settings are opened instead, and
        // the scripted answer 0 goes unused, so the status stays denied.
        QTest::newRow("refused before, settings open") << -1743 << 0 << true << Kind::denied << 1 << 1 << false;
        QTest::newRow("refused before, settings do not open") << -1743 << 0 << false << Kind::denied << 1 << 1 << true;
        QTest::newRow("not running") << -600 << 0 << false << Kind::notRunning << 1 << 0 << false;
    }

    void askingHappensOnlyForABrowserNeverAsked() {
        QFETCH(int, first);
        QFETCH(int, answer);
        QFETCH(bool, settingsOpen);
        QFETCH(Kind, kind);
        QFETCH(int, checks);
        QFETCH(int, automationOpened);
        QFETCH(bool, openFailed);
        system.checkCodes[LinkBrowser::chromium] = first;
        system.askCodes[LinkBrowser::chromium] = answer;
        system.settingsOpen = settingsOpen;
        // Set beforehand so that the check after authorize() shows the old failure being cleared
        // at the start, not merely absent.
        permissions->setSettingsOpenFailed(true);
        permissions->authorize(LinkBrowser::chromium);
        QCOMPARE(permissions->authorizingBrowser(), LinkBrowser::chromium);
        QVERIFY(!permissions->settingsOpenFailed());
        QTRY_VERIFY(!permissions->authorizingBrowser());
        QCOMPARE(permissions->status(LinkBrowser::chromium).kind, kind);
        QCOMPARE(system.checks.size(), checks);
        // The last check carries the ask flag exactly when there were two; a single check is
        // always the silent one.
        QCOMPARE(system.checks.last().second, checks == 2);
        QCOMPARE(system.automationOpened, automationOpened);
        QCOMPARE(permissions->settingsOpenFailed(), openFailed);
    }

    void nothingStartsWhileACheckRuns() {
        QSemaphore gate;
        // The semaphore starts with no permits, so the first check blocks and the object stays
        // busy for the calls that follow.
        system.gate = &gate;
        system.checkCodes[LinkBrowser::edge] = -1744;
        permissions->authorize(LinkBrowser::edge);
        QVERIFY(permissions->isBusy());
        permissions->refresh();
        permissions->authorize(LinkBrowser::chrome);
        permissions->openPasteSettings();
        QVERIFY(!permissions->isRefreshing());
        QCOMPARE(permissions->authorizingBrowser(), LinkBrowser::edge);
        QCOMPARE(system.pasteSettingsOpened, 0);
        // One permit for the silent check, which gives -1744, and one for the asking check that
        // follows from it. Both belong to Edge, so the refused calls for Chrome leave neither a
        // check nor a status behind.
        gate.release(2);
        QTRY_VERIFY(!permissions->isBusy());
        QCOMPARE(system.checks.size(), 2);
        QVERIFY(permissions->statuses().count(LinkBrowser::chrome) == 0);
    }

    void thePasteSettingsAskOnlyWithoutAccess_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("requests");
        QTest::newRow("access granted") << true << 0;
        QTest::newRow("no access") << false << 1;
    }

    void thePasteSettingsAskOnlyWithoutAccess() {
        QFETCH(bool, trusted);
        QFETCH(int, requests);
        system.trusted = trusted;
        // The settings are opened in both cases; the access request is made in addition when
        // access is lacking.
        permissions->openPasteSettings();
        QCOMPARE(system.pasteRequests, requests);
        QCOMPARE(system.pasteSettingsOpened, 1);
        QCOMPARE(permissions->pasteGranted(), trusted);
        QVERIFY(permissions->settingsOpenFailed());
        // The first call failed because init() leaves this false. A later success must clear the
        // failure flag again.
        system.settingsOpen = true;
        permissions->openPasteSettings();
        QVERIFY(!permissions->settingsOpenFailed());
    }
};

QUILLFEN_TEST(BrowserPermissionsTest)
#include "BrowserPermissionsTest.moc"
