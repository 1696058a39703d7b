/*
 * Checks a parser that rebuilds open browser windows and tabs by replaying a log of session
 * records. One input is a recorded file; the others are built with SnssWriter, whose chained calls
 * append records to its data. parse() takes bytes and readFile() takes a path. Both return no
 * value when the input is refused as a whole, while an empty list means the log was readable but
 * left nothing to show. Comparisons cover the order of windows and of tabs as well as addresses
 * and titles.
 */
#include "Platform/X11/SnssSessionReader.h"
#include "Platform/SnssWriter.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>

using Windows = QList<BrowserSessionWindow>;
// Qt's meta-type system stores the table columns, so the list type has to be known to it for
// addColumn() and QFETCH.
Q_DECLARE_METATYPE(Windows)

namespace {

// The macro is joined to the rest as adjacent string literals, so it must expand to a quoted
// folder path without a slash at the end.
const QString fixture = QStringLiteral(QUILLFEN_TEST_DATA "/chromium-sessions/two-windows.snss");

// Addresses are read as Latin-1, so only titles can carry other characters.
BrowserSessionTab tab(const char* url, const QString& title) {
    return {QString::fromLatin1(url), title};
}

} // namespace

// The session files of Chromium-family browsers: the fixture was written by Chromium 156 with two
// windows, five open tabs, a tab closed, and a history whose forward path was pruned (back, then a
// new page); the written cases cover what that run did not.
class SnssSessionReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheBrowserShowed() {
        const auto windows = SnssSessionReader::readFile(fixture);
        QVERIFY(windows);
        // The outer braces are the list, the next level a window and the inner one its tabs: three
        // tabs in the first window and two in the second.
        const Windows expected{{{tab("http://127.0.0.1:8722/alpha.html#read", QStringLiteral("Alpha Notes")),
                                 tab("http://127.0.0.1:8722/beta.html#read", QStringLiteral("Beta Café Menu")),
                                 tab("http://127.0.0.1:8722/p3.html#read", QStringLiteral("Third Step"))}},
                               {{tab("http://127.0.0.1:8722/gamma.html#read", QStringLiteral("Gamma Report")),
                                 tab("http://127.0.0.1:8722/delta.html#read", QStringLiteral("Delta 日本語"))}}};
        QCOMPARE(*windows, expected);
    }

    // The browser may be writing its last record while the file is read: every cut of the fixture
    // reads what lies before the cut, and never more than the whole file shows.
    void aTornLastRecordIsIgnored() {
        const QByteArray whole = readFile(fixture);
        const auto complete = SnssSessionReader::parse(whole);
        QVERIFY(complete);
        qsizetype bestTabs = 0;
        // The header takes eight bytes, four of magic and four of version. A shorter cut is
        // refused as a whole, so the cuts begin where the header is complete.
        for (qsizetype cut = 8; cut < whole.size(); ++cut) {
            const auto windows = SnssSessionReader::parse(whole.left(cut));
            QVERIFY2(windows, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            qsizetype tabs = 0;
            for (const BrowserSessionWindow& window : *windows) {
                tabs += window.tabs.size();
            }
            bestTabs = std::max(bestTabs, tabs);
        }
        // The whole file ends with five tabs, but cuts that fall before the closing of a tab still
        // show it, so the largest count over all cuts is six.
        QCOMPARE(bestTabs, 6);
        // One byte of the next record's size changes nothing.
        QCOMPARE(SnssSessionReader::parse(whole + QByteArray(1, '\x10')), complete);
    }

    void brokenFilesFailCleanly_data() {
        QTest::addColumn<QByteArray>("data");
        // A readable log that several rows damage in one place, so that the damage is what causes
        // the refusal.
        const QByteArray valid = SnssWriter().tabWindow(1, 2).navigation(2, 0, "https://a.example/", {}).data;
        QTest::newRow("empty") << QByteArray();
        // The length is passed explicitly because the data contains a zero byte, at which a plain
        // string literal would end. Six bytes are two short of a header.
        QTest::newRow("header cut") << QByteArray("SNSS\x03\x00", 6);
        QTest::newRow("garbage") << QByteArray(4096, '\xa5');
        QTest::newRow("other magic") << QByteArray("SNSX").append(valid.mid(4));
        // The writer's argument is the format version. The reader refuses 2, 4 and 9 whatever the
        // records hold, while version 1 and the writer's default are read.
        QTest::newRow("encrypted") << SnssWriter(2).tabWindow(1, 2).data;
        QTest::newRow("encrypted, marked") << SnssWriter(4).tabWindow(1, 2).data;
        QTest::newRow("unknown version") << SnssWriter(9).tabWindow(1, 2).data;
        // mid(8) drops the second header, so good records follow the zero size. The file must
        // still be refused, unlike one that merely ends inside a record.
        QTest::newRow("record of size 0") << QByteArray(valid).append(QByteArray(2, '\0')).append(valid.mid(8));
        // The padding alone is as long as the limit, so with the valid log in front the data
        // exceeds it.
        QTest::newRow("oversized") << QByteArray(valid).append(QByteArray(SnssSessionReader::maximumFileSize, '\0'));
    }
    void brokenFilesFailCleanly() {
        QFETCH(QByteArray, data);
        QCOMPARE(SnssSessionReader::parse(data), std::nullopt);
    }

    void lengthsInsideARecordAreBounded_data() {
        QTest::addColumn<QByteArray>("payload");
        // The last four bytes are the address length in little-endian order, 0x7fffffff, but the
        // payload ends right after them. The length must be checked against the bytes that remain
        // before it is used.
        QByteArray hugeURL("\x10\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x7f", 16);
        // Read as a signed 32-bit number, this length is -1, which a check against the upper bound
        // alone would let through.
        QByteArray negativeURL("\x10\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff", 16);
        QTest::newRow("address longer than the record") << hugeURL;
        QTest::newRow("negative address length") << negativeURL;
        QTest::newRow("cut after the tab") << QByteArray("\x10\x00\x00\x00\x02\x00\x00\x00", 8);
    }
    // A navigation that cannot be read is skipped; the rest of the file still counts.
    void lengthsInsideARecordAreBounded() {
        QFETCH(QByteArray, payload);
        SnssWriter writer;
        // The bad payload belongs to tab 2 and sits in a record whose own size is right, so the
        // reader can step over it. Tab 2 is left without a readable page and is not listed; tab 3
        // is.
        writer.tabWindow(1, 2).record(6, payload).tabWindow(1, 3).navigation(3, 0, "https://b.example/", {});
        const auto windows = SnssSessionReader::parse(writer.data);
        QVERIFY(windows);
        QCOMPARE(*windows, (Windows{{{tab("https://b.example/", {})}}}));
    }

    void historyAndMembership_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Windows>("expected");
        // Each call builds a new writer and returns it by value, so one row's extra records do not
        // reach the next row.
        const auto history = [] {
            SnssWriter w;
            w.tabWindow(1, 10)
                .navigation(10, 0, "https://a.example/", QStringLiteral("A"))
                .navigation(10, 1, "https://b.example/", QStringLiteral("B"))
                .navigation(10, 2, "https://c.example/", QStringLiteral("C"));
            return w;
        };
        QTest::newRow("selected entry") << history().selectedNavigation(10, 1).data
                                        << Windows{{{tab("https://b.example/", QStringLiteral("B"))}}};
        // Pruning removes one entry at index 1, which is B. C moves from index 2 to 1 and the
        // selection moves along with it, so C stays selected.
        QTest::newRow("pruned before the selection") << history().selectedNavigation(10, 2).pruned(10, 1, 1).data
                                                     << Windows{{{tab("https://c.example/", QStringLiteral("C"))}}};
        // Both B and C go, and with them the selected entry. The selection falls back to the entry
        // before the gap, A.
        QTest::newRow("selection pruned away") << history().selectedNavigation(10, 2).pruned(10, 1, 2).data
                                               << Windows{{{tab("https://a.example/", QStringLiteral("A"))}}};
        // Index 7 lies past the last entry, 2, so the last one is shown.
        QTest::newRow("selection past the history")
            << history().selectedNavigation(10, 7).data << Windows{{{tab("https://c.example/", QStringLiteral("C"))}}};
        // A window whose tabs are all gone is left out of the result.
        QTest::newRow("tab closed") << history().tabClosed(10).data << Windows{};
        QTest::newRow("window closed")
            << history().tabWindow(2, 11).navigation(11, 0, "https://d.example/", {}).windowClosed(1).data
            << Windows{{{tab("https://d.example/", {})}}};
        // Tab 10 enters window 2 after tab 11 but is listed first: without tab indexes, tabs keep
        // the order in which they first appeared in the log. Window 1 is left empty and
        // disappears.
        QTest::newRow("moved to another window")
            << history().tabWindow(2, 11).navigation(11, 0, "https://d.example/", {}).tabWindow(2, 10).data
            << Windows{{{tab("https://a.example/", QStringLiteral("A")), tab("https://d.example/", {})}}};
        QTest::newRow("tab order") << SnssWriter()
                                          .tabWindow(1, 20)
                                          .tabWindow(1, 21)
                                          .navigation(20, 0, "https://x.example/", {})
                                          .navigation(21, 0, "https://y.example/", {})
                                          .tabIndex(20, 1)
                                          .tabIndex(21, 0)
                                          .data
                                   << Windows{{{tab("https://y.example/", {}), tab("https://x.example/", {})}}};
        // The tab has a page but was never assigned to a window, so there is nowhere to list it.
        QTest::newRow("no window, no tab")
            << SnssWriter().navigation(30, 0, "https://z.example/", {}).data << Windows{};
        QTest::newRow("older plain format")
            << SnssWriter(1).tabWindow(1, 2).navigation(2, 0, "https://a.example/", {}).data
            << Windows{{{tab("https://a.example/", {})}}};
    }
    void historyAndMembership() {
        QFETCH(QByteArray, data);
        QFETCH(Windows, expected);
        const auto windows = SnssSessionReader::parse(data);
        QVERIFY(windows);
        QCOMPARE(*windows, expected);
    }

    // Orders a browser rarely writes but a file may hold, and long logs: a history pruned from
    // either end and in the middle with entries set after the prune, tabs moving between windows,
    // closed and coming back, and tens of thousands of windows, tabs, prunes and closes.
    void reorderingsAndLongLogs_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Windows>("expected");
        // The page number is part of the address, so an expected result shows directly which entry
        // survived.
        const auto page = [](int n) { return QStringLiteral("https://p%1.example/").arg(n).toUtf8(); };
        // Builds one tab whose history index equals its page number, from the first number up to
        // but not including the second.
        const auto pages = [&](int from, int to) {
            SnssWriter w;
            w.tabWindow(1, 10);
            for (int n = from; n < to; ++n) {
                w.navigation(10, n, page(n), {});
            }
            return w;
        };
        const auto only = [&](int n) { return Windows{{{tab(page(n).constData(), {})}}}; };
        // Entries 0 and 1 are dropped. The selection moves from 3 to 1 and so still points at page
        // 3.
        QTest::newRow("pruned from the front")
            << pages(0, 5).selectedNavigation(10, 3).prunedFromFront(10, 2).data << only(3);
        // The argument is the number of entries kept. Pages 0 and 1 remain, and the selection of
        // 4, now past the end, falls on page 1.
        QTest::newRow("pruned from the back, selection past it")
            << pages(0, 5).selectedNavigation(10, 4).prunedFromBack(10, 2).data << only(1);
        QTest::newRow("pruned from the back to nothing") << pages(0, 5).prunedFromBack(10, 0).data << Windows{};
        // After the prune the history is 0, 3, 4. The new entry at index 1 replaces page 3 there,
        // not the pruned page 1.
        QTest::newRow("entry set where a pruned one was")
            << pages(0, 5).pruned(10, 1, 2).navigation(10, 1, page(9), {}).selectedNavigation(10, 1).data << only(9);
        // The first prune leaves 0, 3, 4, 5, 6, 7 and the second removes page 4, giving 0, 3, 5,
        // 6, 7. Index 3 is then page 6, so the second prune has to count in the already shortened
        // history.
        QTest::newRow("later entries moved up twice")
            << pages(0, 8).pruned(10, 1, 2).pruned(10, 2, 1).selectedNavigation(10, 3).data << only(6);
        // Start 1 plus this count does not fit in a signed 32-bit number, so the end of the range
        // must be found without wrapping round.
        QTest::newRow("prune past the end keeps what lies before")
            << pages(0, 3).pruned(10, 1, std::numeric_limits<qint32>::max()).selectedNavigation(10, 0).data << only(0);
        // No entry has index 1, so the next higher one, 5, is shown.
        QTest::newRow("sparse history, selection between entries") << SnssWriter()
                                                                          .tabWindow(1, 10)
                                                                          .navigation(10, 0, page(0), {})
                                                                          .navigation(10, 5, page(5), {})
                                                                          .navigation(10, 9, page(9), {})
                                                                          .selectedNavigation(10, 1)
                                                                          .data
                                                                   << only(5);
        // The last assignment decides, so tab 10 ends up in window 1 again.
        QTest::newRow("moved away and back")
            << SnssWriter()
                   .tabWindow(1, 10)
                   .tabWindow(2, 11)
                   .navigation(10, 0, page(0), {})
                   .navigation(11, 0, page(1), {})
                   .tabWindow(2, 10)
                   .tabWindow(1, 10)
                   .data
            << Windows{{{tab(page(0).constData(), {})}}, {{tab(page(1).constData(), {})}}};
        // Closing tab 10 discards both its place and its history. Its second life is listed after
        // tab 11 and shows page 2, not page 0.
        QTest::newRow("a closed tab's id used again comes last")
            << SnssWriter()
                   .tabWindow(1, 10)
                   .tabWindow(1, 11)
                   .navigation(10, 0, page(0), {})
                   .navigation(11, 0, page(1), {})
                   .tabClosed(10)
                   .tabWindow(1, 10)
                   .navigation(10, 0, page(2), {})
                   .data
            << Windows{{{tab(page(1).constData(), {}), tab(page(2).constData(), {})}}};
        // Neither the navigation of its old tab nor a new tab assigned to it brings the window
        // back.
        QTest::newRow("a closed window stays closed")
            << SnssWriter().tabWindow(1, 10).windowClosed(1).navigation(10, 0, page(0), {}).tabWindow(1, 11).data
            << Windows{};

        // With this many records, work that grows with the square of the log would take about ten
        // thousand million steps.
        constexpr int many = 100000;
        SnssWriter windows;
        Windows eachAlone;
        for (int n = 0; n < many; ++n) {
            // Window and tab share a number here, so window and tab ids must be kept apart.
            // Even-numbered tabs are closed again, leaving 50000 windows with one tab each.
            windows.tabWindow(n, n).navigation(n, 0, page(n % 7), {});
            if (n % 2 == 0) {
                windows.tabClosed(n);
            } else {
                eachAlone.append({{tab(page(n % 7).constData(), {})}});
            }
        }
        QTest::newRow("many windows, half their tabs closed") << windows.data << eachAlone;
        SnssWriter oneWindow;
        for (int n = 0; n < many; ++n) {
            // The indexes run against the order of creation: tab 0 gets 100000 and the last tab
            // gets 1.
            oneWindow.tabWindow(1, n).tabIndex(n, many - n);
        }
        // Only these two tabs have a page, so the others are not listed. The last tab comes first
        // because its index is the lower one.
        oneWindow.navigation(many - 1, 0, page(1), {}).navigation(0, 0, page(2), {});
        QTest::newRow("many tabs, one window")
            << oneWindow.data << Windows{{{tab(page(1).constData(), {}), tab(page(2).constData(), {})}}};
        // The history is cut one entry at a time from the second on, so only the first and the
        // last remain.
        SnssWriter prunes = pages(0, many);
        for (int n = 0; n < many - 2; ++n) {
            prunes.pruned(10, 1, 1);
        }
        // The selection is written after the prunes, so index 1 refers to the two entries left and
        // means the last page.
        QTest::newRow("many prunes") << prunes.selectedNavigation(10, 1).data << only(many - 1);
    }
    void reorderingsAndLongLogs() {
        QFETCH(QByteArray, data);
        QFETCH(Windows, expected);
        const auto windows = SnssSessionReader::parse(data);
        QVERIFY(windows);
        QCOMPARE(*windows, expected);
    }

    void oversizedFilesAreNotRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Session_1"));
        writeFile(path, SnssWriter().tabWindow(1, 2).navigation(2, 0, "https://a.example/", {}).data);
        // The file is read successfully first, which shows that its size is what makes the later
        // read fail.
        QVERIFY(SnssSessionReader::readFile(path));
        QFile file(path);
        // One byte over the limit is enough for a refusal, although the good records still stand
        // at the start of the file.
        QVERIFY(file.resize(SnssSessionReader::maximumFileSize + 1));
        QCOMPARE(SnssSessionReader::readFile(path), std::nullopt);
        // A file that cannot be opened gives the same empty result as one that is too large, so a
        // caller cannot tell the two apart.
        QCOMPARE(SnssSessionReader::readFile(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    }
};

QUILLFEN_TEST(SnssSessionReaderTest)
#include "SnssSessionReaderTest.moc"
