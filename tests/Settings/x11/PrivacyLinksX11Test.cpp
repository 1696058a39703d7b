/*
 * Runs the program inside the test process, so windows and their items can be inspected directly
 * while clicks and keys drive them. followPaneLink() is the common way in: it clears away an old
 * Privacy & Support window, brings up the settings window, chooses a pane and clicks a link there.
 * The link opener is replaced for the whole run, and the addresses it is given land in one shared
 * list. The slots share the running program and its windows, so each must cope with whatever the
 * one before left open.
 */
#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"
#include "Util/ExternalLinks.h"

#include <QGuiApplication>
#include <QScreen>

using namespace SettingsWindowDriver;

namespace {

// The Privacy & Support window while it is shown, else null.
QQuickWindow* privacySupportWindow() {
    // Recognised by its contact part, which both pages have, and not by its title, which changes
    // with the page.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isVisible() && findItem(quick->contentItem(), QStringLiteral("contact"))) {
            return quick;
        }
    }
    return nullptr;
}

} // namespace

// The Privacy and About panes' "Privacy Policy" and "Help & Support" open the one Privacy & Support
// window on that page, in front; its contact links reach the browser or mail program only through the
// program's link opener, and its help buttons open their settings panes beside it.
class PrivacyLinksX11Test : public QObject {
    Q_OBJECT
private:
    // Filled by the opener set in initTestCase(). It keeps growing, so a test that reads it
    // empties it before its click.
    QList<QUrl> opened;

    // Clicks a link of a settings pane ("privacy" by default), the Privacy & Support window put away
    // first as a user would, since it stands over the settings window; that window once it has the
    // keyboard.
    static QQuickWindow* followPaneLink(const QString& link, const QString& pane = QStringLiteral("privacy")) {
        // Prints the step that went wrong and gives null, so that a failure can be reported and
        // returned in one statement. The caller's own check then fails the test.
        const auto failed = [](const char* step) {
            qWarning("%s", step);
            return nullptr;
        };
        if (QQuickWindow* shown = privacySupportWindow()) {
            // Escape goes to the window with the keyboard, so this one is activated first.
            // Otherwise the key could close the settings window instead.
            shown->requestActivate();
            if (!waitFor([shown] { return shown->isActive(); }) || !pressKeys(QStringLiteral("Escape")) ||
                !waitFor([] { return !privacySupportWindow(); })) {
                return failed("the Privacy & Support window did not go away");
            }
        }
        // The tray menu is used only when no settings window is shown; one that is already open is
        // kept.
        if (!shownWindow() && !chooseFromTrayMenu(AppMenuCommands::Command::settings)) {
            return failed("the settings window did not open");
        }
        // A window that has just come up takes its first click only once it has the keyboard.
        if (!waitFor([] { return shownWindow() && shownWindow()->isActive(); })) {
            return failed("the settings window did not take the keyboard");
        }
        QTest::qWait(400);
        // A loaded machine may lose a click on a window that has just come back to the front: the
        // user clicks again.
        const QString title = pane.left(1).toUpper() + pane.mid(1);
        bool onPane = false;
        for (int attempt = 0; attempt < 3 && !onPane; ++attempt) {
            onPane = clickItem(QStringLiteral("pane-") + pane) && waitFor([&] { return shownTitle() == title; }, 5000);
        }
        if (!onPane) {
            return failed("the pane did not open");
        }
        QQuickWindow* window = nullptr;
        // Each call looks the window up again and stores it, so after the loop below the variable
        // holds the latest answer, which may be null.
        const auto inFront = [&window] {
            window = privacySupportWindow();
            return window && window->isActive();
        };
        for (int attempt = 0; attempt < 3 && !inFront(); ++attempt) {
            // The link is clicked only while its window is missing. Once the window is there, a
            // further round just waits for it to get the keyboard.
            if (!privacySupportWindow() && clickItem(link)) {
                waitFor(inFront, 5000);
            } else {
                waitFor(inFront);
            }
        }
        QTest::qWait(300);
        // Asked once more after the pause, since the window may have lost the front again in the
        // meantime.
        return window && window->isActive() ? window : failed("the link's window did not come to the front");
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
        // Addresses are noted down instead of reaching a browser or mail program, and true tells
        // the caller that the link was opened.
        ExternalLinks::setOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    void cleanupTestCase() {
        // The opener refers to this object, so it is removed before the object goes away.
        ExternalLinks::setOpener(nullptr);
        if (QQuickWindow* window = privacySupportWindow()) {
            window->close();
        }
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
    }

    // The last two columns name a part of the page that must be there and a part of the other page
    // that must not. The rows alternate between the pages, so each one has to change what the row
    // before showed.
    void paneLinksOpenTheirPage_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        const QString policyTitle = QStringLiteral("Quillfen Privacy Policy");
        const QString help = QStringLiteral("Help & Support");
        QTest::newRow("Privacy, Privacy Policy") << "privacy"
                                                 << "privacyPolicy" << policyTitle << "policy"
                                                 << "help";
        QTest::newRow("Privacy, Help & Support") << "privacy"
                                                 << "helpSupport" << help << "help"
                                                 << "policy";
        QTest::newRow("Privacy, Privacy Policy again") << "privacy"
                                                       << "privacyPolicy" << policyTitle << "policy"
                                                       << "help";
        QTest::newRow("About, Help & Support") << "about"
                                               << "helpSupport" << help << "help"
                                               << "policy";
        QTest::newRow("About, Privacy Policy") << "about"
                                               << "privacyPolicy" << policyTitle << "policy"
                                               << "help";
    }
    void paneLinksOpenTheirPage() {
        QFETCH(QString, pane);
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        QQuickWindow* window = followPaneLink(link, pane);
        QVERIFY2(window, "the Privacy & Support window did not come to the front");
        QCOMPARE(window->title(), title);
        QVERIFY(item(shown, window));
        QVERIFY(!item(hidden, window));
        QVERIFY(item(QStringLiteral("contact"), window));
        QVERIFY2(shownWindow(), "the settings window closed");
        // Made centred on the screen, and shown again where it was.
        const QPoint offCentre = window->geometry().center() - window->screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        screenshot(QStringLiteral("privacy-support-%1-%2").arg(pane, shown));
    }

    void contactLinksGoThroughTheLinkOpener_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QUrl>("address");
        QTest::newRow("mailbox") << "mailSupport" << QUrl(QStringLiteral("mailto:help@example.com"));
        QTest::newRow("online policy") << "onlinePolicy"
                                       << QUrl(QStringLiteral("https://www.example.com/privacy/en.html"));
        QTest::newRow("online support") << "onlineSupport"
                                        << QUrl(QStringLiteral("https://www.example.com/support.html"));
    }
    void contactLinksGoThroughTheLinkOpener() {
        QFETCH(QString, link);
        QFETCH(QUrl, address);
        QQuickWindow* window = privacySupportWindow();
        // The window left by an earlier row is used again if it is in front. Either page will do,
        // since the contact part is on both.
        if (!window || !window->isActive()) {
            window = followPaneLink(QStringLiteral("privacyPolicy"));
        }
        QVERIFY(window);
        opened.clear();
        QVERIFY(clickItem(link, QStringLiteral("1"), window));
        QVERIFY(waitFor([this] { return !opened.isEmpty(); }));
        // The whole list is compared, so a link that was opened twice would fail just like a wrong
        // address.
        QCOMPARE(opened, QList<QUrl>{address});
        QVERIFY(privacySupportWindow());
    }

    void helpButtonsOpenTheirPane_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pane");
        QTest::newRow("paste") << "openPasteSettings"
                               << "General";
        QTest::newRow("model") << "openModelSettings"
                               << "Model";
        QTest::newRow("privacy") << "openPrivacySettings"
                                 << "Privacy";
    }
    void helpButtonsOpenTheirPane() {
        QFETCH(QString, button);
        QFETCH(QString, pane);
        // Every row starts from the Privacy pane with the help window in front. In the row for
        // Privacy the title is therefore right from the start, and what the button must still do
        // is give the settings window the keyboard.
        QQuickWindow* window = followPaneLink(QStringLiteral("helpSupport"));
        QVERIFY(window);
        QVERIFY(clickItem(button, QStringLiteral("1"), window));
        QVERIFY2(waitFor([&] { return shownTitle() == pane && shownWindow()->isActive(); }), qPrintable(shownTitle()));
        // The same window must still be shown, neither closed nor replaced by a new one, and still
        // on its help page.
        QCOMPARE(privacySupportWindow(), window);
        QCOMPARE(window->title(), QStringLiteral("Help & Support"));
    }
};

QUILLFEN_TEST(PrivacyLinksX11Test)
#include "PrivacyLinksX11Test.moc"
