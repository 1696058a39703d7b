/*
 * Checks which clips a context menu acts on, given the clicked clip, the selected set and the
 * visible clips in bar order.
 */
#include "Store/ClipSelectionPolicy.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

// Readable identifiers: id(1) .. id(9).
QUuid id(int n) {
    // Pass a single digit: %1 fills the last of the twelve places in the final group, and a longer
    // number would make that group too long.
    return QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n));
}

QList<QUuid> ids(std::initializer_list<int> numbers) {
    QList<QUuid> list;
    for (const int n : numbers) {
        list.append(id(n));
    }
    return list;
}

} // namespace

class ClipSelectionPolicyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contextIDs_data() {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<QUuid>>("selection");
        QTest::addColumn<QList<QUuid>>("visible");
        QTest::addColumn<QList<QUuid>>("expected");

        // A hidden clicked clip gives nothing, even when it is part of the selection.
        QTest::newRow("clicked not visible") << 9 << ids({9, 1}) << ids({1, 2, 3}) << ids({});
        QTest::newRow("nothing visible") << 1 << ids({1}) << ids({}) << ids({});
        // Clicking outside the selection acts on the clicked clip alone and ignores 1 and 2.
        QTest::newRow("clicked outside the selection") << 3 << ids({1, 2}) << ids({1, 2, 3}) << ids({3});
        QTest::newRow("empty selection") << 2 << ids({}) << ids({1, 2, 3}) << ids({2});
        QTest::newRow("selection in bar order") << 2 << ids({4, 2, 1}) << ids({1, 2, 3, 4}) << ids({1, 2, 4});
        QTest::newRow("hidden selected clips left out") << 1 << ids({1, 7, 8}) << ids({1, 2}) << ids({1});
        QTest::newRow("only the clicked one selected") << 2 << ids({2}) << ids({1, 2, 3}) << ids({2});
    }

    void contextIDs() {
        QFETCH(int, clicked);
        QFETCH(QList<QUuid>, selection);
        QFETCH(QList<QUuid>, visible);
        QFETCH(QList<QUuid>, expected);
        // The set forgets the order of the selection, so the result takes its order from visible:
        // {4, 2, 1} comes back as 1, 2, 4.
        const QSet<QUuid> selected(selection.cbegin(), selection.cend());
        QCOMPARE(ClipSelectionPolicy::contextIDs(id(clicked), selected, visible), expected);
    }
};

QUILLFEN_TEST(ClipSelectionPolicyTest)
#include "ClipSelectionPolicyTest.moc"
