/*
 * Runs the panel and the shelf on real session files, read through ChromiumBrowserSessions and
 * BrowserPageReader from a temporary folder laid out like a user's configuration. A sleep process
 * plays the browser, and a lock link naming this host and its pid makes a profile count as
 * running. The folder, the process and the panel are shared, so the order of the tests matters:
 * the first leaves the readable Chrome session that the last one needs, and the last one kills the
 * process.
 */
#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "BrowserLinks/BrowserLinkPanelModel.h"
#include "BrowserLinks/BrowserPageReader.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Garbage and fixture are written under the same name in turn, so the readable session takes the
// place of the broken one.
const QString chromeSession = QStringLiteral("google-chrome/Default/Sessions/Session_13441756129959193");
const QString fixtures = QStringLiteral(QUILLFEN_TEST_DATA "/../../Platform/data/chromium-sessions/");

QStringList titles(const QList<BrowserPage>& pages) {
    QStringList list;
    for (const BrowserPage& page : pages) {
        list.append(page.title);
    }
    return list;
}

} // namespace

// The panel over Chrome's own files: a profile whose lock names a live process runs, a session
// file that does not decode says so, and the lock coming and going is seen without polling.
class BrowserLinkSessionFilesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir config;
    QProcess browser;
    std::unique_ptr<ChromiumBrowserSessions> sessions;
    std::unique_ptr<BrowserLinkPanelModel> panel;

    QString lockPath() const { return config.filePath(QStringLiteral("google-chrome/SingletonLock")); }

    // The lock is a symbolic link whose target is the text "host-pid"; no file of that name has to
    // exist. QFile::link does not replace an existing link, so an old lock is removed first.
    bool lockTo(qint64 pid) {
        QFile::remove(lockPath());
        return QFile::link(QSysInfo::machineHostName() + QLatin1Char('-') + QString::number(pid), lockPath());
    }

    // refresh() needs a panel that is already showing. The first test opens it, and it stays open
    // for the later ones.
    void readAgain() {
        panel->refresh();
        QTRY_VERIFY(!panel->isReading());
    }

private Q_SLOTS:
    void initTestCase() {
        // Gives the locks the pid of a live process that the test can end when it wants to.
        browser.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(browser.waitForStarted());
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("google-chrome/Default/Sessions"))));
        // The host name must be the one that lockTo writes into the link, so that the lock counts
        // as one of this machine.
        sessions = std::make_unique<ChromiumBrowserSessions>(
            ChromiumBrowserSessions::Locations{config.path(), config.path(), QSysInfo::machineHostName()});
        BrowserLinkPanelModel::Hooks hooks;
        // The hook asks sessions at each read, so a refresh sees the files and locks as they are
        // at that moment.
        hooks.reader = [this](LinkBrowser b) { return BrowserPageReader::read(b, *sessions); };
        hooks.advancePasteGeneration = [] {};
        panel = std::make_unique<BrowserLinkPanelModel>(hooks);
    }

    void cleanupTestCase() {
        browser.kill();
        browser.waitForFinished();
    }

    void aGarbageSessionFileIsReportedAndTheOthersDoNotRun() {
        QFile garbage(config.filePath(chromeSession));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The file is there and not empty, but 600 equal bytes do not decode as a session.
        garbage.write(QByteArray(600, '\x5a'));
        garbage.close();
        QVERIFY(lockTo(browser.processId()));
        panel->show(std::nullopt);
        QTRY_VERIFY(!panel->isReading());
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome), QStringLiteral("Chrome · Some pages could not be read"));
        QCOMPARE(panel->browserLabel(LinkBrowser::chromium), QStringLiteral("Chromium · Not running"));
        QCOMPARE(panel->browserLabel(LinkBrowser::edge), QStringLiteral("Edge · Not running"));
        QVERIFY(panel->pages().isEmpty());

        // QFile::copy does not overwrite, so the garbage has to go before the fixture can take its
        // name.
        QVERIFY(QFile::remove(config.filePath(chromeSession)));
        QVERIFY(QFile::copy(QDir::cleanPath(QStringLiteral(QUILLFEN_TEST_DATA
                                                           "/../../Platform/data/chromium-sessions/two-windows.snss")),
                            config.filePath(chromeSession)));
        readAgain();
        QVERIFY(!panel->pages().isEmpty());
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome),
                 QStringLiteral("Chrome · %1 pages").arg(panel->pages().size()));
    }

    // Chromium 156's own files: the session names the two tabs' addresses only and History keeps
    // their titles. The panel and the bar's Browser section both list the titles, find a page by a
    // word of its title, and the bar's cards are titled by it.
    void chromium156PagesHaveTheirTitles() {
        const QString profile = config.filePath(QStringLiteral("chromium/Default"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Sessions")));
        const QString session = QStringLiteral("Session_13442006127313897");
        QVERIFY(QFile::copy(QDir::cleanPath(fixtures + QStringLiteral("chromium-156/") + session),
                            profile + QStringLiteral("/Sessions/") + session));
        QVERIFY(QFile::copy(QDir::cleanPath(fixtures + QStringLiteral("chromium-156/History")),
                            profile + QStringLiteral("/History")));
        const QString chromiumLock = config.filePath(QStringLiteral("chromium/SingletonLock"));
        QVERIFY(QFile::link(QSysInfo::machineHostName() + QLatin1Char('-') + QString::number(browser.processId()),
                            chromiumLock));
        const QStringList expected{QStringLiteral("Alpha Project Overview"), QStringLiteral("Beta Release Checklist")};

        // The panel may still be open from the test before, and show() would then close it instead
        // of reading anew.
        panel->cancel();
        panel->show(std::nullopt);
        QTRY_VERIFY(!panel->isReading());
        QCOMPARE(panel->browserLabel(LinkBrowser::chromium), QStringLiteral("Chromium · 2 pages"));
        // Chrome's pages from the test before may stand ahead of these, so only the last two
        // titles are compared.
        QCOMPARE(titles(panel->pages()).mid(panel->pages().size() - 2), expected);
        panel->setSearchText(QStringLiteral("Release"));
        QCOMPARE(titles(panel->pages()), QStringList{expected.last()});

        // The shelf gets the same reader over the same files, so a difference in the titles would
        // come from the model and not from the reading.
        BrowserShelfModel shelf([this](LinkBrowser b) { return BrowserPageReader::read(b, *sessions); });
        shelf.setBrowser(LinkBrowser::chromium);
        shelf.refresh();
        QTRY_VERIFY(!shelf.isLoading());
        QCOMPARE(titles(shelf.pages()), expected);
        BrowserPageList* cards = shelf.pageModel();
        QCOMPARE(cards->index(0).data(BrowserPageList::TitleRole).toString(), expected.first());
        // Written in lower case while the title has "Release": the shelf's search ignores case.
        shelf.setQuery(QStringLiteral("release"));
        QCOMPARE(titles(shelf.pages()), QStringList{expected.last()});
        QCOMPARE(cards->index(0).data(BrowserPageList::TitleRole).toString(), expected.last());

        // The search text and Chromium's lock would otherwise carry over into the next test, which
        // shares the panel and the folder.
        panel->setSearchText(QString());
        QVERIFY(QFile::remove(chromiumLock));
    }

    void theLockComingAndGoingIsSeen() {
        QVERIFY(lockTo(browser.processId()));
        // Built while the lock is in place, so taking the lock away is a change from what the
        // watcher started with.
        BrowserLaunchWatcher watcher(nullptr, sessions.get());
        QSignalSpy changed(&watcher, &BrowserLaunchWatcher::changed);
        QVERIFY(QFile::remove(lockPath()));
        QVERIFY(changed.wait(3000));
        // The watcher is not connected to the panel here, so the test asks for the new read
        // itself.
        readAgain();
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome), QStringLiteral("Chrome · Not running"));

        // A lock left behind by a process that is gone does not count either.
        QVERIFY(lockTo(browser.processId()));
        QVERIFY(changed.wait(3000));
        readAgain();
        QVERIFY(panel->browserLabel(LinkBrowser::chrome).endsWith(QStringLiteral("pages")));
        // Killing the process leaves the link where it is, now with a pid that no longer belongs
        // to a live process.
        browser.kill();
        // Until its parent has collected it, a killed child keeps its pid, so the read has to come
        // after this wait.
        QVERIFY(browser.waitForFinished());
        readAgain();
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome), QStringLiteral("Chrome · Not running"));
    }
};

QUILLFEN_TEST(BrowserLinkSessionFilesTest)
#include "BrowserLinkSessionFilesTest.moc"
