/*
 * Steps from one section of the list that BarSource::sections builds and checks, by index, that
 * stepped() lands on the row's expected section.
 */
#include "Store/BarSource.h"
#include "Models/Pinboard.h"
#include "Support/TestRegistry.h"

#include <QTest>

// Stepping through the bar's sections: history, browser, then each pinboard, wrapping around.
class BarSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data() {
        QTest::addColumn<int>("pinboardCount");
        QTest::addColumn<int>("fromIndex"); // index in the section list; -1 = a deleted pinboard
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("back from history, no pinboards") << 0 << 0 << -1 << 1;
        QTest::newRow("back from history, with pinboards") << 3 << 0 << -1 << 4;
        QTest::newRow("past the last pinboard") << 3 << 4 << 1 << 0;
        // One pinboard makes three sections, so 5 steps from index 0 land on 5 mod 3 = 2, and -5
        // steps on 1.
        QTest::newRow("five with three sections moves two") << 1 << 0 << 5 << 2;
        QTest::newRow("minus five with three sections") << 1 << 0 << -5 << 1;
        QTest::newRow("deleted pinboard counts as history") << 2 << -1 << 1 << 1;
        // With two sections, 1 - 2147483647 = -2147483646 is even and so lands on 0. A step this
        // close to the lower int limit must not overflow on the way.
        QTest::newRow("large negative step") << 0 << 1 << -2147483647 << 0;
    }
    void steps() {
        QFETCH(int, pinboardCount);
        QFETCH(int, fromIndex);
        QFETCH(int, step);
        QFETCH(int, expectedIndex);
        QList<Pinboard> boards;
        for (int i = 0; i < pinboardCount; ++i) {
            Pinboard board;
            board.id = QUuid::createUuid();
            boards.append(board);
        }
        const QList<BarSource> sections = BarSource::sections(boards);
        QCOMPARE(sections.size(), pinboardCount + 2);
        // A fresh identifier matches none of the boards, as a deleted pinboard's would, and the
        // step then starts from index 0.
        const BarSource from = fromIndex < 0 ? BarSource::pinboard(QUuid::createUuid()) : sections.at(fromIndex);
        QCOMPARE(from.stepped(boards, step), sections.at(expectedIndex));
    }
};

QUILLFEN_TEST(BarSourceTest)
#include "BarSourceTest.moc"
