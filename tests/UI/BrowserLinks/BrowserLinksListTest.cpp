/*
 * Drives the panel through its model and reads the result back from the live QML items, so the
 * binding between the two is what gets tested. Each test starts with a fresh controller whose
 * reader is the fake browsers; openWith() stores the pages, shows the panel and waits until the
 * list holds them all. After that the tests click rows or search on the model and look up
 * delegates by row. Rows count from zero in the list as it is currently filtered.
 */
#include "BrowserLinks/FakeBrowsers.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// The page list of the Browser Links panel as its window shows it: what each row says, and that
// choosing pages leaves the list where the user scrolled it.
class BrowserLinksListTest : public QObject {
    Q_OBJECT
private:
    // Declared before the controller, which is built on this object's reader, so that it is
    // destroyed after it.
    FakeBrowsers browsers;
    std::unique_ptr<BrowserLinkWindowController> controller;

    BrowserLinkPanelModel& panel() { return controller->model(); }
    QQuickWindow* window() const { return controller->window() ? controller->window()->window() : nullptr; }
    QQuickItem* pageList() const {
        return window() ? findItem(window()->contentItem(), QStringLiteral("pages")) : nullptr;
    }

    // The shown row's delegate, found by the texts it holds.
    QStringList rowTexts(int row) const {
        // A ListView has delegates only for rows in or near its viewport, so a far row must be
        // scrolled to first. The texts come in the order the item tree is walked, which the tests'
        // expected lists rely on.
        QQuickItem* list = pageList();
        QQuickItem* delegate = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, row));
        QStringList texts;
        findItemWhere(delegate, [&texts](const QQuickItem* item) {
            if (item->inherits("QQuickText")) {
                texts.append(item->property("text").toString());
            }
            // No item counts as a match, so the search goes on and the lambda sees each text of
            // the row rather than just the first.
            return false;
        });
        return texts;
    }

    void openWith(const QList<BrowserPage>& pages) {
        // The pages have to be in place before show(), since the read that follows takes them from
        // the fake.
        browsers.pages[LinkBrowser::chromium] = pages;
        panel().show(std::nullopt);
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Reading finishes after show() returns, and the view takes up the new rows later still,
        // hence the two separate waits. A failed check here leaves only this helper, not the test
        // that called it.
        QTRY_VERIFY(!panel().isReading());
        QVERIFY(pageList());
        QTRY_COMPARE(pageList()->property("count").toInt(), int(pages.size()));
    }

private Q_SLOTS:
    void init() {
        browsers.pages.clear();
        BrowserLinkPanelModel::Hooks hooks;
        hooks.reader = browsers.reader();
        hooks.advancePasteGeneration = [] {};
        controller = std::make_unique<BrowserLinkWindowController>(hooks);
    }

    void cleanup() {
        // A test may end with the panel still open or reading, so it is cancelled before the
        // controller goes.
        if (controller) {
            controller->cancel();
        }
        controller.reset();
    }

    void aRowShowsTheTitleElseTheAddressAndWhereThePageIs() {
        openWith({page(LinkBrowser::chromium, 1, 1, "Docs", "https://docs.example/"),
                  page(LinkBrowser::chromium, 1, 2, "", "https://blank.example/")});
        QCOMPARE(rowTexts(0), (QStringList{"Docs", "Open Web Page · Chromium · https://docs.example/"}));
        QCOMPARE(rowTexts(1),
                 (QStringList{"https://blank.example/", "Open Web Page · Chromium · https://blank.example/"}));
        // The page has no title, so the match has to come from its address. It was row 1 and
        // becomes row 0 once the other page is filtered out.
        panel().setSearchText(QStringLiteral("blank"));
        QTRY_COMPARE(pageList()->property("count").toInt(), 1);
        QCOMPARE(rowTexts(0).first(), QStringLiteral("https://blank.example/"));
    }

    // Choosing more pages far down a long list, by click or by key, keeps the list scrolled where
    // it was and marks the chosen rows.
    void choosingPagesKeepsTheListWhereItIs_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("chosen");
        // The first click is on row 299 and the second on row 301: a plain click replaces the
        // choice (1), Ctrl adds to it (2), Shift takes 299 to 301 (3).
        QTest::newRow("click") << 0 << 1;
        QTest::newRow("Ctrl-click") << int(Qt::ControlModifier) << 2;
        QTest::newRow("Shift-click") << int(Qt::ShiftModifier) << 3;
    }
    void choosingPagesKeepsTheListWhereItIs() {
        QFETCH(int, modifiers);
        QFETCH(int, chosen);
        QList<BrowserPage> pages;
        for (int n = 1; n <= 400; ++n) {
            pages.append(page(LinkBrowser::chromium, 1, n, QStringLiteral("Page %1").arg(n),
                              QStringLiteral("https://a.example/%1").arg(n)));
        }
        openWith(pages);
        QQuickItem* list = pageList();
        // Mode 1 is ListView.Center, which puts row 300 mid-view with rows 299 and 301 beside it,
        // so clicking those gives the list no reason of its own to scroll.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 300), Q_ARG(int, 1));
        QTRY_VERIFY(!rowTexts(300).isEmpty());
        const qreal scrolled = list->property("contentY").toReal();
        QVERIFY(scrolled > 0);
        panel().clickRow(299, 0);
        panel().clickRow(301, modifiers);
        // Lets queued updates from the selection change reach the view; a jump they caused would
        // otherwise come after the comparison and go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(list->property("contentY").toReal(), scrolled);
        QCOMPARE(panel().selectedPageIDs().size(), chosen);
        // Tab numbers start at 1 and rows at 0, so row 301 is tab 302.
        QVERIFY(panel().selectedPageIDs().contains(QStringLiteral("chromium:1:302")));
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 301));
        QVERIFY(row);
        QVERIFY(row->property("selected").toBool());
    }
};

QUILLFEN_TEST(BrowserLinksListTest)
#include "BrowserLinksListTest.moc"
