#include "BrowserLinks/BrowserPage.h"
#include "BrowserLinks/BrowserLinkSession.h"
#include "BrowserLinks/BrowserPageReader.h"
#include "Platform/Offline/ScriptedBrowserSessions.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

BrowserPage page(const QString& id, LinkBrowser browser, const QString& title, const QString& url) {
    return {id, browser, title, url};
}

// The error fields stay at their defaults, so this stands for a browser that answered without
// trouble.
BrowserPageResult result(LinkBrowser browser, const QList<BrowserPage>& tabs) {
    BrowserPageResult r;
    r.browser = browser;
    r.tabs = tabs;
    return r;
}

} // namespace

// The page value, the reading of one browser through the platform's sessions, and the session
// that keeps a series of reads.
class BrowserPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void webAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://example.com/a?b#c" << true;
        QTest::newRow("http upper-case scheme") << "HTTP://example.com" << true;
        QTest::newRow("loopback with port") << "http://127.0.0.1:8722/alpha.html" << true;
        QTest::newRow("blank page") << "about:blank" << false;
        QTest::newRow("browser page") << "chrome://settings/" << false;
        QTest::newRow("local file") << "file:///home/user/a.html" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        QTest::newRow("not an address") << "http://exa mple.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, web);
        QCOMPARE(BrowserPage::isWebURL(text), web);
    }

    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty") << "" << true;
        // A query of blanks alone holds no words, so it filters nothing out, just like the empty
        // one.
        QTest::newRow("blanks") << " \t  " << true;
        // "menu" is found in the title and "EXAMPLE.org" in the address: the words may match in
        // different fields, and extra blanks between them are ignored.
        QTest::newRow("title word, other case, and address word") << "  menu   EXAMPLE.org " << true;
        QTest::newRow("accent ignored") << "cafe" << true;
        // Neither the title nor the address contains this word, so searching those two alone would
        // miss the page.
        QTest::newRow("browser name in lower case") << "chromium" << true;
        QTest::newRow("one word missing") << "menu wine" << false;
        // "café" matches the title, but "chrome" is not part of "chromium", so the page is
        // rejected as a whole.
        QTest::newRow("words must each occur") << "café chrome" << false;
        QTest::newRow("full-width letters") << "ｍｅｎｕ" << true;
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        const BrowserPage p = page(QStringLiteral("chromium:1:1"), LinkBrowser::chromium, QStringLiteral("Café Menu"),
                                   QStringLiteral("https://example.org/menu"));
        QCOMPARE(p.matches(query, QStringLiteral("en")), matches);
    }

    void readingABrowser() {
        ScriptedBrowserSessions sessions;
        // Nothing has been scripted for Chrome yet, which reads as a browser that is not running:
        // no pages, and -600 from both read() and permission().
        BrowserPageResult chrome = BrowserPageReader::read(LinkBrowser::chrome, sessions);
        QCOMPARE(chrome.tabs, QList<BrowserPage>{});
        QCOMPARE(chrome.errorMessage, QStringLiteral("Chrome 尚未运行。"));
        QCOMPARE(chrome.errorCode, -600);
        QCOMPARE(BrowserPageReader::permission(LinkBrowser::chrome, sessions), -600);

        BrowserSessionRead chromium;
        chromium.running = true;
        // Two windows, the first with a blank tab before its web page. Ids are built as
        // browser:window:tab counted from 1, so the page of the second window becomes
        // "chromium:2:1".
        chromium.windows = {{{{QStringLiteral("about:blank"), {}}, {QStringLiteral("https://a.example/"), {}}}},
                            {{{QStringLiteral("https://b.example/"), QStringLiteral("B")}}}};
        sessions.set(QStringLiteral("chromium"), chromium);
        const BrowserPageResult read = BrowserPageReader::read(LinkBrowser::chromium, sessions);
        // Positions count the blank page too, as the browser does.
        QCOMPARE(read.tabs,
                 (QList<BrowserPage>{page("chromium:1:2", LinkBrowser::chromium, {}, "https://a.example/"),
                                     page("chromium:2:1", LinkBrowser::chromium, "B", "https://b.example/")}));
        QCOMPARE(read.errorMessage, std::nullopt);
        // A successful read leaves the code unset, while permission() reports the same state as 0.
        QCOMPARE(read.errorCode, std::nullopt);
        QCOMPARE(BrowserPageReader::permission(LinkBrowser::chromium, sessions), 0);

        // An incomplete read still delivers the two pages it has; the message comes in addition to
        // them, not instead.
        chromium.incomplete = true;
        sessions.set(QStringLiteral("chromium"), chromium);
        const BrowserPageResult partial = BrowserPageReader::read(LinkBrowser::chromium, sessions);
        QCOMPARE(partial.tabs.size(), 2);
        QCOMPARE(partial.errorMessage, QStringLiteral("Some pages could not be read"));
    }

    void sessionDropsLateResultsAndKeepsBrowserOrder() {
        BrowserLinkSession session;
        const quint64 first = session.begin();
        const BrowserPage a = page("chromium:1:1", LinkBrowser::chromium, "Docs", "https://a.example/");
        const BrowserPage b = page("chrome:1:1", LinkBrowser::chrome, "Mail", "https://b.example/");
        const BrowserPage c = page("edge:1:1", LinkBrowser::edge, "Docs two", "https://a.example/");
        // The answers arrive as Chromium, Edge, Chrome, yet pages() lists Chrome, Chromium, Edge,
        // so arrival order has no influence on the list.
        QVERIFY(session.accept(first, result(LinkBrowser::chromium, {a})));
        QVERIFY(session.accept(first, result(LinkBrowser::edge, {c})));
        QVERIFY(session.accept(first, result(LinkBrowser::chrome, {b})));
        QCOMPARE(session.pages(), (QList<BrowserPage>{b, a, c}));

        session.query = QStringLiteral("docs");
        QCOMPARE(session.pages(), (QList<BrowserPage>{a, c}));
        // Hidden pages do not count; the same address twice counts twice, in list order.
        QCOMPARE(session.selectedURLs({c.id, b.id, a.id}), QStringLiteral("https://a.example/\nhttps://a.example/"));
        QCOMPARE(session.selectedURLs({}), QString());
        session.query.clear();

        const quint64 second = session.begin();
        // The second begin() made the first number stale and emptied the results, which is why
        // Edge's page stands alone afterwards.
        QVERIFY(!session.accept(first, result(LinkBrowser::chromium, {a})));
        QVERIFY(session.accept(second, result(LinkBrowser::edge, {c})));
        QCOMPARE(session.pages(), QList<BrowserPage>{c});
        // Ending raises the generation as well, so even the latest number handed out is refused
        // from here on.
        session.end();
        QVERIFY(!session.accept(second, result(LinkBrowser::chromium, {a})));
        QVERIFY(session.results().empty());
        QVERIFY(session.generation() > second);
    }
};

QUILLFEN_TEST(BrowserPageTest)
#include "BrowserPageTest.moc"
