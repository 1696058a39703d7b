/*
 * Runs the browser-access block over canned operations, so no real browser, paste check or
 * settings window is involved. Each test wraps the operations in a BrowserPermissions, lays the
 * block model over it and reads the rows back as maps. Checks finish asynchronously: a test starts
 * one with refresh or authorize, then waits for busy to turn false before it reads the result. The
 * permissions object is declared before the model that uses it, so it is destroyed after it.
 */
#include "Settings/Window/BrowserPermissionsBlockModel.h"
#include "Support/TestRegistry.h"

#include <QSemaphore>
#include <QTest>

namespace {

// Answers each browser with a fixed code; a gate can hold the checks.
BrowserPermissions::Operations operations(QHash<LinkBrowser, int> codes, QSemaphore* gate = nullptr) {
    BrowserPermissions::Operations o;
    // The codes are copied in because the lambda outlives this function, while the gate stays a
    // bare pointer and must outlive the checks. A browser missing from the hash yields 0, the code
    // for readable pages.
    o.permission = [codes, gate](LinkBrowser browser, bool) {
        if (gate) {
            // Each check uses up one permit, so a gate that starts at zero holds a check until the
            // test releases it.
            gate->acquire();
        }
        return codes.value(browser);
    };
    o.openAutomationSettings = [] { return false; };
    o.checkPaste = [] { return true; };
    o.requestPaste = [] {};
    o.openPastePrivacySettings = [] { return false; };
    return o;
}

QVariantMap row(const BrowserPermissionsBlockModel& block, int index) {
    return block.rows().at(index).toMap();
}

} // namespace

// The General pane's browser-access block: each browser's status text, button and enabled state
// in the Linux wording of the English table.
class BrowserPermissionsBlockModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachStatusHasItsTextAndButton_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("running") << 0 << "Pages can be read"
                                 << "Pages can be read" << false;
        QTest::newRow("not running") << -600 << "Not running"
                                     << "Check Chrome" << true;
        QTest::newRow("not asked") << -1744 << "Permission needed"
                                   << "Check Chrome" << true;
        // A refusal is the one row whose button leads to the settings instead of offering another
        // check.
        QTest::newRow("refused") << -1743 << "Permission denied"
                                 << "Desktop Settings…" << true;
        QTest::newRow("failed") << -50 << "Permission check failed"
                                << "Check Chrome" << true;
    }

    void eachStatusHasItsTextAndButton() {
        QFETCH(int, code);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        BrowserPermissions permissions(operations({{LinkBrowser::chrome, code}}));
        BrowserPermissionsBlockModel block(permissions, nullptr);
        // Before the first refresh the row shows no result, even where the code will be 0.
        QCOMPARE(row(block, 0).value("status").toString(), QStringLiteral("Not checked"));
        QCOMPARE(row(block, 0).value("button").toString(), QStringLiteral("Check Chrome"));
        block.refresh();
        QTRY_VERIFY(!block.busy());
        QCOMPARE(row(block, 0).value("name").toString(), QStringLiteral("Chrome"));
        QCOMPARE(row(block, 0).value("status").toString(), status);
        QCOMPARE(row(block, 0).value("allowed").toBool(), code == 0);
        QCOMPARE(row(block, 0).value("button").toString(), button);
        QCOMPARE(row(block, 0).value("buttonEnabled").toBool(), enabled);
        QCOMPARE(block.pasteStatus(), QStringLiteral("XTEST available"));
    }

    void whileACheckRunsEveryButtonWaits() {
        QSemaphore gate;
        BrowserPermissions permissions(operations({{LinkBrowser::edge, -600}}, &gate));
        BrowserPermissionsBlockModel block(permissions, nullptr);
        // Index 2 is the Edge row. The call returns although the gate is still shut, so the check
        // cannot be waiting on this thread.
        block.authorize(2);
        QVERIFY(block.busy());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(row(block, i).value("buttonEnabled").toBool(), false);
            QCOMPARE(row(block, i).value("authorizing").toBool(), i == 2);
        }
        // One permit is enough, as authorizing one row makes a single permission call. Without it
        // busy would never clear.
        gate.release();
        QTRY_VERIFY(!block.busy());
        QCOMPARE(row(block, 2).value("status").toString(), QStringLiteral("Not running"));
        QCOMPARE(row(block, 0).value("buttonEnabled").toBool(), true);
        QCOMPARE(row(block, 2).value("authorizing").toBool(), false);
    }

    void theSettingsButtonTellsWhenNothingOpened() {
        BrowserPermissions permissions(operations({}));
        BrowserPermissionsBlockModel block(permissions, nullptr);
        QVERIFY(!block.settingsOpenFailed());
        // The canned operation returns false, which is what raises the flag.
        block.openAutomationSettings();
        QVERIFY(block.settingsOpenFailed());
    }
};

QUILLFEN_TEST(BrowserPermissionsBlockModelTest)
#include "BrowserPermissionsBlockModelTest.moc"
