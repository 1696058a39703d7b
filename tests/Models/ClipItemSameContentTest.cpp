/*
 * Tests two ways of comparing clips: sameContent, which looks at what a clip holds according to
 * its type, and the equality operators, which also take in identity, time and side fields. Small
 * builders set just the fields that matter for one kind of clip, and the table pairs their results
 * with the expected answer. The last two slots show where the relations part: new clips have the
 * same content but are not equal.
 */
#include "Models/ClipItem.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

// Passing {} leaves the text absent, while "" makes it present but empty. The table relies on that
// difference.
ClipItem withText(ClipType type, std::optional<QString> text) {
    ClipItem item;
    item.type = type;
    item.text = std::move(text);
    return item;
}

// Hash and file name can be left out separately, which lets the rows cover the cases where one
// clip has a hash and the other has none.
ClipItem image(std::optional<QString> hash, std::optional<QString> fileName) {
    ClipItem item;
    item.type = ClipType::image;
    item.imageHash = std::move(hash);
    item.imageFileName = std::move(fileName);
    return item;
}

ClipItem color(std::optional<QString> hex) {
    ClipItem item;
    item.type = ClipType::color;
    item.colorHex = std::move(hex);
    return item;
}

ClipItem files(QStringList urls) {
    ClipItem item;
    item.type = ClipType::file;
    item.fileURLs = std::move(urls);
    return item;
}

const QString nameA = QStringLiteral("8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png");
const QString nameB = QStringLiteral("1D7F3C2B-0A4E-4B8C-9D6F-5E2A1C3B7D90.png");
const QString hashA = QString(64, QLatin1Char('a'));
const QString hashB = QString(64, QLatin1Char('b'));

} // namespace

class ClipItemSameContentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameContent_data() {
        QTest::addColumn<ClipItem>("a");
        QTest::addColumn<ClipItem>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("equal text") << withText(ClipType::text, "x") << withText(ClipType::text, "x") << true;
        QTest::newRow("different text") << withText(ClipType::text, "x") << withText(ClipType::text, "X") << false;
        // The type counts too: equal text in a text clip and a link clip is not the same content.
        QTest::newRow("text and link") << withText(ClipType::text, "x") << withText(ClipType::link, "x") << false;
        QTest::newRow("both texts absent") << withText(ClipType::link, {}) << withText(ClipType::link, {}) << true;
        QTest::newRow("absent and empty") << withText(ClipType::text, {}) << withText(ClipType::text, "") << false;
        // U+00E9 and e followed by U+0301 show the same letter with different code units. Plain
        // QString comparison would tell them apart, so sameContent has to treat canonically
        // equivalent text as equal.
        QTest::newRow("canonically equivalent") << withText(ClipType::text, QString::fromUtf8("caf\u00e9"))
                                                << withText(ClipType::text, QString::fromUtf8("cafe\u0301")) << true;

        ClipItem rich = withText(ClipType::richText, "menu");
        rich.rtfData = QByteArray("{\\rtf1 menu}");
        ClipItem otherRich = withText(ClipType::richText, "menu");
        otherRich.rtfData = QByteArray("{\\rtf1\\b menu}");
        otherRich.htmlData = QByteArray("<b>menu</b>");
        // For rich text the plain text decides; the RTF differs and just one side has HTML, yet
        // the content is the same.
        QTest::newRow("rich text, different RTF") << rich << otherRich << true;

        ClipItem titled = withText(ClipType::text, "x");
        titled.customTitle = QStringLiteral("T");
        titled.sourceBundleID = QStringLiteral("org.example.App");
        titled.ocrText = QStringLiteral("o");
        titled.createdAt = TimePoint{1};
        QTest::newRow("titles, sources, times ignored") << titled << withText(ClipType::text, "x") << true;

        // Hashes decide when both clips have one. If either is missing, the file names are
        // compared instead, here nameA with nameA.
        QTest::newRow("hash and no hash, same name") << image(hashA, nameA) << image({}, nameA) << true;
        // Both hashes are present and differ, so the equal names no longer matter. The next row is
        // the reverse case.
        QTest::newRow("different hashes, same name") << image(hashA, nameA) << image(hashB, nameA) << false;
        QTest::newRow("same hash, different names") << image(hashA, nameA) << image(hashA, nameB) << true;
        QTest::newRow("no hashes, different names") << image({}, nameA) << image({}, nameB) << false;
        QTest::newRow("no hashes, one name absent") << image({}, nameA) << image({}, {}) << false;
        // One hash is missing, so the names are compared, and two absent names count as equal.
        QTest::newRow("no hashes, no names") << image({}, {}) << image(hashA, {}) << true;

        QTest::newRow("colours equal") << color("#00FF00") << color("#00FF00") << true;
        QTest::newRow("colours differ") << color("#00FF00") << color("#00FF01") << false;
        QTest::newRow("colours absent") << color({}) << color({}) << true;
        QTest::newRow("one colour absent") << color("#00FF00") << color({}) << false;

        QTest::newRow("same files") << files({"file:///a", "file:///b"}) << files({"file:///a", "file:///b"}) << true;
        // File lists are compared in order, so the same two files swapped are different content.
        QTest::newRow("files reordered") << files({"file:///a", "file:///b"}) << files({"file:///b", "file:///a"})
                                         << false;
        QTest::newRow("no files") << files({}) << files({}) << true;
        // Linux keeps differently normalised names apart: they are different files.
        QTest::newRow("file names differently normalised") << files({QString::fromUtf8("file:///caf\u00e9")})
                                                           << files({QString::fromUtf8("file:///cafe\u0301")}) << false;
    }

    void sameContent() {
        QFETCH(ClipItem, a);
        QFETCH(ClipItem, b);
        QFETCH(bool, same);
        QCOMPARE(a.sameContent(b), same);
        // The answer must not depend on which clip is asked. This also covers the rows with a hash
        // on one side from the other direction.
        QCOMPARE(b.sameContent(a), same);
    }

    void newClipsAreDistinct() {
        const ClipItem first;
        const ClipItem second;
        QVERIFY(!first.id.isNull());
        // A default clip gets an identifier of its own, which is why two untouched clips are
        // unequal although their content is the same.
        QVERIFY(first.id != second.id);
        QVERIFY(first != second);
        QVERIFY(first.sameContent(second));
    }

    void equalityComparesEveryField() {
        ClipItem base = withText(ClipType::text, QString::fromUtf8("caf\u00e9"));
        // A copy keeps the identifier, so it starts out equal. It is reset from base before each
        // further change, so that a single field differs at a time.
        ClipItem copy = base;
        QCOMPARE(copy, base);
        copy.text = QString::fromUtf8("cafe\u0301");
        // Equality also treats canonically equivalent text as equal, like sameContent.
        QCOMPARE(copy, base);
        copy = base;
        copy.ocrText = QStringLiteral("o");
        QVERIFY(copy != base);
        copy = base;
        // A microsecond is enough to make clips unequal; times are not compared with a tolerance
        // that wide.
        copy.createdAt.secondsSinceReferenceDate += 1e-6;
        QVERIFY(copy != base);
        copy = base;
        // Present but empty differs from absent, even though neither holds any bytes.
        copy.htmlData = QByteArray();
        QVERIFY(copy != base);
    }
};

QUILLFEN_TEST(ClipItemSameContentTest)
#include "ClipItemSameContentTest.moc"
