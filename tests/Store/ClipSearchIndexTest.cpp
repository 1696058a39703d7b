#include "Store/ClipSearchIndex.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <algorithm>

Q_DECLARE_METATYPE(QList<int>)

namespace {

ClipItem clip(int n, const QString& text, const QString& app = QString()) {
    ClipItem item;
    item.text = text;
    item.createdAt = TimePoint{800000000.0 - n};
    if (!app.isEmpty()) {
        item.sourceAppName = app;
    }
    return item;
}

QList<ClipItem> library() {
    return {clip(0, QStringLiteral("Grocery list: apples")),
            clip(1, QStringLiteral("apple pie recipe")),
            clip(2, QStringLiteral("Meeting at noon"), QStringLiteral("Mail")),
            clip(3, QStringLiteral("APPLAUSE")),
            clip(4, QStringLiteral("Cafe\u0301 menu")),
            clip(5, QStringLiteral("pineapple"), QStringLiteral("Apple Notes"))};
}

ClipVisibilityRule rule(const QString& typed) {
    ClipVisibilityRule result;
    result.query = ClipVisibilityRule::preparedQuery(typed);
    return result;
}

QList<int> rowsOf(const VisibleClips& visible, const QList<ClipItem>& all) {
    QList<int> rows;
    for (const ClipItem& item : visible) {
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).id == item.id) {
                rows.append(i);
            }
        }
    }
    return rows;
}

} // namespace

class ClipSearchIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typed key by key, each answer is what a fresh index gives for the whole query, and a query
    // that extends the last one looks only at the last matches.
    void typingNarrowsToTheSameAnswer_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("lastExamined");
        QTest::newRow("extending") << QStringList{"a", "ap", "app", "appl", "apple"} << QList<int>{0, 1, 5} << 4;
        QTest::newRow("case and spaces") << QStringList{" A", " AP", " APP "} << QList<int>{0, 1, 3, 5} << 4;
        QTest::newRow("deleting a key scans again") << QStringList{"apple", "appl"} << QList<int>{0, 1, 3, 5} << 6;
        QTest::newRow("a new word scans again") << QStringList{"apple", "noon"} << QList<int>{2} << 6;
        QTest::newRow("source name matches") << QStringList{"n", "no", "not"} << QList<int>{5} << 2;
        QTest::newRow("canonically equivalent")
            << QStringList{"caf", QStringLiteral("caf\u00e9")} << QList<int>{4} << 1;
        QTest::newRow("nothing left") << QStringList{"x", "xy"} << QList<int>{} << 0;
    }
    void typingNarrowsToTheSameAnswer() {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, expected);
        QFETCH(int, lastExamined);
        const QList<ClipItem> all = library();
        ClipSearchIndex index;
        for (const QString& typed : keys) {
            const VisibleClips visible = index.visible(all, rule(typed));
            ClipSearchIndex fresh;
            QCOMPARE(rowsOf(visible, all), rowsOf(fresh.visible(all, rule(typed)), all));
        }
        QCOMPARE(rowsOf(index.visible(all, rule(keys.last())), all), expected);
        index.visible(all, rule(keys.value(keys.size() - 2)));
        const VisibleClips last = index.visible(all, rule(keys.last()));
        QCOMPARE(rowsOf(last, all), expected);
        QCOMPARE(int(index.lastExamined()), lastExamined);
    }

    // An edited clip is searched by its new text; the same list and rule asked again costs nothing;
    // a changed list or filter is never narrowed from an answer about another.
    void editsAndChangesAreSeen() {
        QList<ClipItem> all = library();
        ClipSearchIndex index;
        QCOMPARE(rowsOf(index.visible(all, rule("apple")), all), (QList<int>{0, 1, 5}));
        QCOMPARE(index.visible(all, rule("apple")).size(), 3);
        QCOMPARE(index.lastExamined(), 0);

        all[2].text = QStringLiteral("apple crumble");
        all[0].text = QStringLiteral("Grocery list: pears");
        QCOMPARE(rowsOf(index.visible(all, rule("apple")), all), (QList<int>{1, 2, 5}));
        QCOMPARE(rowsOf(index.visible(all, rule("apple c")), all), (QList<int>{2}));

        all[1].customTitle = QStringLiteral("Grandma's");
        QCOMPARE(rowsOf(index.visible(all, rule("grandma")), all), (QList<int>{1}));

        ClipVisibilityRule byType = rule("apple");
        byType.type = ClipType::link;
        QVERIFY(index.visible(all, byType).isEmpty());
        byType.type.reset();
        byType.sourceBundleID = QStringLiteral("com.example.none");
        QVERIFY(index.visible(all, byType).isEmpty());
        QCOMPARE(index.visible(all, rule("apple")).size(), 3);

        all.removeAt(1);
        QCOMPARE(rowsOf(index.visible(all, rule("apple")), all), (QList<int>{1, 4}));

        // A text changed in place, where it stays, is seen once the clip is marked changed, as the
        // store marks every clip it changes.
        QList<ClipItem> own{clip(0, QString::fromUtf8("plum jam")), clip(1, QString::fromUtf8("pear"))};
        QCOMPARE(rowsOf(index.visible(own, rule("plum")), own), (QList<int>{0}));
        QVERIFY(index.visible(own, rule("")).showsAll());
        std::copy_n(u"plum", 4, own[1].text->data());
        own[1].markChanged();
        QCOMPARE(rowsOf(index.visible(own, rule("plum")), own), (QList<int>{0, 1}));
    }

    // With no filter and no query, or when every clip matches, the list itself is the answer; the
    // answer as whole clips is made once.
    void answersShareTheList() {
        const QList<ClipItem> all = library();
        ClipSearchIndex index;
        QCOMPARE(index.visibleList(all, rule("  ")).constData(), all.constData());
        QCOMPARE(index.visibleList(all, rule("e")).constData(), all.constData());
        const QList<ClipItem> apples = index.visibleList(all, rule("apple"));
        QCOMPARE(rowsOf(VisibleClips(apples), all), (QList<int>{0, 1, 5}));
        QCOMPARE(index.visibleList(all, rule("apple")).constData(), apples.constData());
    }

    // Texts beyond Latin-1 and queries beyond it find each other, and never a Latin-1 text.
    void textsBeyondLatin1_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("Latin-1 query, both kinds") << QStringLiteral("station") << QList<int>{0, 1};
        QTest::newRow("accented Latin-1") << QStringLiteral("CAF\u00C9") << QList<int>{1, 2};
        QTest::newRow("beyond Latin-1") << QStringLiteral("\u6771\u4EAC") << QList<int>{0};
        QTest::newRow("Greek upper case") << QStringLiteral("\u0391\u0398") << QList<int>{3};
        QTest::newRow("Latin-1 letters of a wide text") << QStringLiteral("caf\u00e9 \u00e0") << QList<int>{2};
        QTest::newRow("none") << QStringLiteral("\u0416") << QList<int>{};
    }
    void textsBeyondLatin1() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, expected);
        const QList<ClipItem> all = {clip(0, QStringLiteral("\u6771\u4EAC station")),
                                     clip(1, QStringLiteral("Caf\u00E9 station")),
                                     clip(2, QStringLiteral("caf\u00E9 \u00E0 \u20AC")),
                                     clip(3, QStringLiteral("\u0391\u03B8\u03AE\u03BD\u03B1"))};
        ClipSearchIndex index;
        QCOMPARE(rowsOf(index.visible(all, rule(typed)), all), expected);
    }

    // Texts made elsewhere are used as they are, unless their clip changed since.
    void adoptedTextsAreUsedUntilTheirClipChanges() {
        const QList<ClipItem> original = library();
        QList<ClipItem> all = original;
        ClipSearchIndex::Table table = ClipSearchIndex::prepare(all.first(3), {all.sliced(3)});
        QCOMPARE(table.size(), all.size());
        // A made-up text shows whether the adopted one was used.
        table[all[1].id].folded = QByteArrayLiteral("zebra");
        all[2].text = QStringLiteral("zebra crossing");
        ClipSearchIndex index;
        index.adopt(std::move(table));
        QCOMPARE(index.preparedCount(), all.size());
        QCOMPARE(rowsOf(index.visible(all, rule("zebra")), all), (QList<int>{1, 2}));

        // A late table does not replace texts made since.
        index.adopt(ClipSearchIndex::prepare(original));
        QCOMPARE(rowsOf(index.visible(all, rule("zebra")), all), (QList<int>{1, 2}));
    }
};

QUILLFEN_TEST(ClipSearchIndexTest)
#include "ClipSearchIndexTest.moc"
