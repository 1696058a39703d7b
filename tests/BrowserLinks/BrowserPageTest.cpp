#include "BrowserPage.h"
#include "BrowserLinkSession.h"
#include "BrowserPageReader.h"
#include "Offline/ScriptedBrowserSessions.h"
#include "TestRegistry.h"

#include <QTest>

namespace {

BrowserPage page(const QString& id, LinkBrowser browser, const QString& title, const QString& url) {
    return {id, browser, title, url};
}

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
        QTest::newRow("blanks") << " \t  " << true;
        QTest::newRow("title word, other case, and address word") << "  menu   EXAMPLE.org " << true;
        QTest::newRow("accent ignored") << "cafe" << true;
        QTest::newRow("browser name in lower case") << "chrome" << true;
        QTest::newRow("one word missing") << "menu wine" << false;
        QTest::newRow("words must each occur") << "café safari" << false;
        QTest::newRow("full-width letters") << "ｍｅｎｕ" << true;
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        const BrowserPage p = page(QStringLiteral("chrome:1:1"), LinkBrowser::chrome, QStringLiteral("Café Menu"),
                                   QStringLiteral("https://example.org/menu"));
        QCOMPARE(p.matches(query, QStringLiteral("en")), matches);
    }

    void readingABrowser() {
        ScriptedBrowserSessions sessions;
        BrowserPageResult safari = BrowserPageReader::read(LinkBrowser::safari, sessions);
        QCOMPARE(safari.tabs, QList<BrowserPage>{});
        QCOMPARE(safari.errorMessage, QStringLiteral("Safari 尚未运行。"));
        QCOMPARE(safari.errorCode, -600);
        QCOMPARE(BrowserPageReader::permission(LinkBrowser::safari, sessions), -600);

        BrowserSessionRead chrome;
        chrome.running = true;
        chrome.windows = {{{{QStringLiteral("about:blank"), {}}, {QStringLiteral("https://a.example/"), {}}}},
                          {{{QStringLiteral("https://b.example/"), QStringLiteral("B")}}}};
        sessions.set(QStringLiteral("chrome"), chrome);
        const BrowserPageResult read = BrowserPageReader::read(LinkBrowser::chrome, sessions);
        // Positions count the blank page too, as the browser does.
        QCOMPARE(read.tabs, (QList<BrowserPage>{page("chrome:1:2", LinkBrowser::chrome, {}, "https://a.example/"),
                                                page("chrome:2:1", LinkBrowser::chrome, "B", "https://b.example/")}));
        QCOMPARE(read.errorMessage, std::nullopt);
        QCOMPARE(read.errorCode, std::nullopt);
        QCOMPARE(BrowserPageReader::permission(LinkBrowser::chrome, sessions), 0);

        chrome.incomplete = true;
        sessions.set(QStringLiteral("chrome"), chrome);
        const BrowserPageResult partial = BrowserPageReader::read(LinkBrowser::chrome, sessions);
        QCOMPARE(partial.tabs.size(), 2);
        QCOMPARE(partial.errorMessage, QStringLiteral("Some pages could not be read"));
    }

    void sessionDropsLateResultsAndKeepsBrowserOrder() {
        BrowserLinkSession session;
        const quint64 first = session.begin();
        const BrowserPage a = page("chrome:1:1", LinkBrowser::chrome, "Docs", "https://a.example/");
        const BrowserPage b = page("safari:1:1", LinkBrowser::safari, "Mail", "https://b.example/");
        const BrowserPage c = page("edge:1:1", LinkBrowser::edge, "Docs two", "https://a.example/");
        QVERIFY(session.accept(first, result(LinkBrowser::chrome, {a})));
        QVERIFY(session.accept(first, result(LinkBrowser::edge, {c})));
        QVERIFY(session.accept(first, result(LinkBrowser::safari, {b})));
        QCOMPARE(session.pages(), (QList<BrowserPage>{b, a, c}));

        session.query = QStringLiteral("docs");
        QCOMPARE(session.pages(), (QList<BrowserPage>{a, c}));
        // Hidden pages do not count; the same address twice counts twice, in list order.
        QCOMPARE(session.selectedURLs({c.id, b.id, a.id}), QStringLiteral("https://a.example/\nhttps://a.example/"));
        QCOMPARE(session.selectedURLs({}), QString());
        session.query.clear();

        const quint64 second = session.begin();
        QVERIFY(!session.accept(first, result(LinkBrowser::chrome, {a})));
        QVERIFY(session.accept(second, result(LinkBrowser::edge, {c})));
        QCOMPARE(session.pages(), QList<BrowserPage>{c});
        session.end();
        QVERIFY(!session.accept(second, result(LinkBrowser::chrome, {a})));
        QVERIFY(session.results().empty());
        QVERIFY(session.generation() > second);
    }
};

QUILLFEN_TEST(BrowserPageTest)
#include "BrowserPageTest.moc"
