/*
 * Tests how clips are read from and written to JSON. Bytes from a fixture file or from a small
 * built-in clip go through parse into ClipItem::fromJson, and toJson with compact turns the result
 * back into bytes that can be compared. Refusal tests start from one valid clip and change a
 * single key, so a failure can be traced to that key. Where a slot has a partner ending in _data,
 * Qt Test calls the partner first to fill the table, then runs the slot once per row.
 */
#include "Models/ClipItem.h"
#include "Models/UuidText.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <cstring>

namespace {

// QUILLFEN_TEST_DATA must be a string literal, because it is joined to "/" at compile time. A file
// that cannot be opened ends the whole run through qFatal, since QVERIFY returns without a value
// and so cannot be used in a function that returns one.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", name);
    }
    return file.readAll();
}

// Gives back an object or an array. A bare value such as true has to be wrapped in an object
// first, as validClipWith does.
QJsonValue parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qFatal("fixture does not parse: %s", qPrintable(error.errorString()));
    }
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// QJsonObject keeps its keys sorted, so the bytes do not depend on the order in which fields were
// inserted and can be compared directly.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A valid clip with one key replaced by raw JSON, or removed when the value is empty.
QJsonValue validClipWith(const QString& key, const QByteArray& valueJson) {
    // Holds id, type, text, fileURLs and createdAt. The strictness rows that remove a key show
    // that type, fileURLs and createdAt cannot be left out.
    QJsonObject object = parse(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","type":"text","text":"hi",)"
                               R"("fileURLs":[],"createdAt":1.5})")
                             .toObject();
    // Empty means no bytes at all. The JSON string "" is two quote characters, so it replaces the
    // value instead of removing the key.
    if (valueJson.isEmpty()) {
        object.remove(key);
    } else {
        // The value is wrapped because parse returns objects and arrays only: 5 becomes {"v":5}
        // and is then taken out as the number 5. Inserting replaces a key that exists and adds one
        // that does not.
        object.insert(key, parse("{\"v\":" + valueJson + "}").toObject().value(QLatin1String("v")));
    }
    return object;
}

} // namespace

class ClipItemJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEveryField() {
        QString error;
        const auto item = ClipItem::fromJson(parse(fixture("clip-full.json")), &error);
        // On failure this leaves the slot and prints the reader's message, so the lines below can
        // dereference the optional.
        QVERIFY2(item, qPrintable(error));
        QCOMPARE(UuidText::format(item->id), QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
        QCOMPARE(item->type, ClipType::richText);
        QCOMPARE(item->text, QString::fromUtf8("Café menu\nsecond line"));
        // The clip holds the decoded bytes; in JSON the field is Base64 text, as the rtfData rows
        // of strictness_data show.
        QCOMPARE(item->rtfData, QByteArray("{\\rtf1 Cafe}"));
        QCOMPARE(item->htmlData, QByteArray("<b>Cafe</b>"));
        QCOMPARE(item->imageFileName, QStringLiteral("8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png"));
        QCOMPARE(item->imageHash->size(), 64);
        QCOMPARE(item->ocrText, QStringLiteral("MENU"));
        // "\/" escapes read as plain slashes.
        QCOMPARE(item->fileURLs, QStringList{QStringLiteral("file:///home/ana/Menu%20Card.pdf")});
        QCOMPARE(item->colorHex, QStringLiteral("#FF7D60"));
        QCOMPARE(item->sourceBundleID, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(item->sourceAppName, QStringLiteral("Text Editor"));
        QCOMPARE(item->customTitle, QStringLiteral("Lunch"));
        // QCOMPARE on doubles allows a relative difference of about 1e-12, here roughly 0.0008
        // seconds. Bit-exact times are checked in createdAtSurvivesExactly.
        QCOMPARE(item->createdAt.secondsSinceReferenceDate, 757382400.1234567);
    }

    // Unknown keys are dropped, the identifier is written upper-case and nothing else changes.
    void writesTheCompactForm() {
        const auto item = ClipItem::fromJson(parse(fixture("clip-full.json")));
        QVERIFY(item);
        // The comparison is byte for byte, so the fixture must hold compact JSON with sorted keys
        // and no line break at its end.
        QCOMPARE(compact(item->toJson()), fixture("clip-full.compact.json"));
        QCOMPARE(ClipItem::fromJson(item->toJson()), item);
    }

    void absentFieldsAreLeftOut() {
        QString error;
        const auto item = ClipItem::fromJson(parse(fixture("clip-minimal.json")), &error);
        QVERIFY2(item, qPrintable(error));
        // An identifier of all zeros is well formed, so it is read as the null UUID and not
        // refused.
        QVERIFY(item->id.isNull());
        QVERIFY(!item->text && !item->rtfData && !item->imageFileName && !item->ocrText && !item->customTitle);
        QCOMPARE(item->createdAt, TimePoint{});
        // The four keys that are written even for a bare clip. The inner parentheses keep the
        // commas in the braces from being taken as separators between macro arguments.
        QCOMPARE(item->toJson().keys(), (QStringList{"createdAt", "fileURLs", "id", "type"}));
        QCOMPARE(compact(item->toJson()), QByteArray(R"({"createdAt":0,"fileURLs":[],)"
                                                     R"("id":"00000000-0000-0000-0000-000000000000","type":"image"})"));
    }

    // The mark of a cut file list is written only when set, so a reader that does not know it reads the same clip.
    void fileListCutIsWrittenOnlyWhenSet() {
        ClipItem clip;
        clip.type = ClipType::file;
        clip.fileURLs = QStringList{QStringLiteral("file:///tmp/a.txt")};
        QVERIFY(!clip.toJson().contains(QLatin1String("fileListCut")));
        clip.fileListCut = true;
        QCOMPARE(clip.toJson().value(QLatin1String("fileListCut")), QJsonValue(true));
        const auto read = ClipItem::fromJson(clip.toJson());
        QVERIFY(read);
        // Checked before the whole clip is compared, so that a lost mark is reported by itself and
        // not as a general mismatch.
        QVERIFY(read->fileListCut);
        QCOMPARE(*read, clip);
    }

    // The mark is a key of our own beside the clip's fields: like any other extra key, a value of another form is
    // ignored, never a reason to refuse the clip (and with it the whole store).
    void fileListCutIsSetOnlyByTrue_data() {
        // Raw JSON, passed to validClipWith. Since the base clip has no such key, each row adds
        // one.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("cut");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("text") << QByteArray(R"("yes")") << false;
        QTest::newRow("number") << QByteArray("1") << false;
        QTest::newRow("object") << QByteArray(R"({"cut":true})") << false;
        QTest::newRow("array") << QByteArray("[true]") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void fileListCutIsSetOnlyByTrue() {
        QFETCH(QByteArray, value);
        QFETCH(bool, cut);
        QString error;
        const auto item = ClipItem::fromJson(validClipWith(QStringLiteral("fileListCut"), value), &error);
        // The clip must be accepted in every row, including those where the mark is not a Boolean.
        QVERIFY2(item, qPrintable(error));
        QCOMPARE(item->fileListCut, cut);
    }

    void createdAtSurvivesExactly_data() {
        QTest::addColumn<double>("seconds");
        // 0.1 has no exact binary form, so the written digits must be enough to find the same
        // double again.
        QTest::newRow("tenth") << 0.1;
        QTest::newRow("sub-millisecond") << 757382400.0001234;
        QTest::newRow("full precision") << 757382400.1234567;
        // Times before the reference date are negative: 31536000 seconds are 365 days, so this is
        // a quarter of a second before 2 January 2000.
        QTest::newRow("before 2001") << -31536000.25;
        QTest::newRow("tiny") << 1e-9;
        QTest::newRow("whole") << 700000000.0;
    }

    void createdAtSurvivesExactly() {
        QFETCH(double, seconds);
        ClipItem item;
        item.createdAt = TimePoint{seconds};
        // The time has to pass through text. Handing the QJsonObject straight to fromJson would
        // keep the double in memory and never test the digits.
        const QByteArray bytes = compact(item.toJson());
        const auto reread = ClipItem::fromJson(parse(bytes));
        QVERIFY(reread);
        const double back = reread->createdAt.secondsSinceReferenceDate;
        // Compares the bits, because QCOMPARE would accept a double that is merely close.
        QVERIFY(std::memcmp(&back, &seconds, sizeof(double)) == 0);
    }

    void referenceDateIsStartOf2001() {
        QCOMPARE(TimePoint{}.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        // The 250 milliseconds check that the fraction survives both conversions; a quarter of a
        // second is exact in binary.
        const QDateTime later(QDate(2024, 3, 1), QTime(12, 30, 15, 250), Qt::UTC);
        QCOMPARE(TimePoint::fromDateTime(later).toDateTime(), later);
    }

    void strictness_data() {
        QTest::addColumn<QString>("key");
        // Rows need an explicit QByteArray here, whereas Qt Test turns a plain literal into the
        // QString that the key column expects.
        QTest::addColumn<QByteArray>("value"); // raw JSON; empty removes the key
        QTest::addColumn<bool>("reads");

        QTest::newRow("valid") << "text" << QByteArray(R"("hi")") << true;
        QTest::newRow("fileURLs missing") << "fileURLs" << QByteArray() << false;
        QTest::newRow("fileURLs null") << "fileURLs" << QByteArray("null") << false;
        QTest::newRow("fileURLs string") << "fileURLs" << QByteArray("\"file:///a\"") << false;
        // One element of the wrong type refuses the clip; the good element before it is not kept
        // as a shorter list.
        QTest::newRow("fileURLs with a number") << "fileURLs" << QByteArray("[\"file:///a\", 5]") << false;
        QTest::newRow("fileURLs with null") << "fileURLs" << QByteArray(R"([null])") << false;
        // Raw type values are case-sensitive, so "Text" is as unknown as "video".
        QTest::newRow("type capitalised") << "type" << QByteArray(R"("Text")") << false;
        QTest::newRow("type unknown") << "type" << QByteArray(R"("video")") << false;
        QTest::newRow("type missing") << "type" << QByteArray() << false;
        QTest::newRow("type number") << "type" << QByteArray("0") << false;
        // Either letter case is read, but the hyphenated form is required: braces, missing hyphens
        // and a non-hex digit are refused below.
        QTest::newRow("id lower-case") << "id" << QByteArray(R"("3f2504e0-4f89-41d3-9a0c-0305e82c3301")") << true;
        QTest::newRow("id braced") << "id" << QByteArray(R"("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}")") << false;
        QTest::newRow("id without hyphens") << "id" << QByteArray(R"("3F2504E04F8941D39A0C0305E82C3301")") << false;
        QTest::newRow("id not hex") << "id" << QByteArray(R"("3F2504E0-4F89-41D3-9A0C-0305E82C330G")") << false;
        QTest::newRow("id empty") << "id" << QByteArray(R"("")") << false;
        QTest::newRow("id number") << "id" << QByteArray("7") << false;
        QTest::newRow("id null") << "id" << QByteArray("null") << false;
        QTest::newRow("createdAt missing") << "createdAt" << QByteArray() << false;
        QTest::newRow("createdAt text") << "createdAt" << QByteArray(R"("757382400")") << false;
        QTest::newRow("createdAt Boolean") << "createdAt" << QByteArray("true") << false;
        // For this optional field null reads as absent, whereas null for id or fileURLs refuses
        // the clip. A value of another type is refused in both cases.
        QTest::newRow("ocrText null") << "ocrText" << QByteArray("null") << true;
        QTest::newRow("ocrText number") << "ocrText" << QByteArray("5") << false;
        QTest::newRow("customTitle Boolean") << "customTitle" << QByteArray("false") << false;
        QTest::newRow("text object") << "text" << QByteArray(R"({"a":1})") << false;
        QTest::newRow("imageHash number") << "imageHash" << QByteArray("1") << false;
        QTest::newRow("imageFileName number") << "imageFileName" << QByteArray("1") << false;
        QTest::newRow("rtfData Base64") << "rtfData" << QByteArray(R"("e1xydGYx")") << true;
        // The doubled backslash is a JSON escape inside the raw literal, so the reader sees
        // {\rtf1}, whose braces and backslash are outside the Base64 alphabet.
        QTest::newRow("rtfData not Base64") << "rtfData" << QByteArray(R"("{\\rtf1}")") << false;
        // Three characters, one short of a full Base64 group of four; the missing padding is not
        // filled in.
        QTest::newRow("rtfData unpadded") << "rtfData" << QByteArray(R"("aGk")") << false;
        // Qt's default Base64 decoding skips characters it does not know and would accept the
        // blank, so the reader has to be stricter than that.
        QTest::newRow("htmlData with a blank") << "htmlData" << QByteArray(R"("aGVs bG8=")") << false;
        QTest::newRow("htmlData array") << "htmlData" << QByteArray(R"([104, 105])") << false;
        // Keys are case-sensitive. "Text" is an extra key and is ignored, and the valid "text"
        // beside it stays.
        QTest::newRow("other key") << "Text" << QByteArray("5") << true;
    }

    // Any bad field rejects the whole clip; nothing is defaulted or repaired.
    void strictness() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, reads);
        QString error;
        const auto item = ClipItem::fromJson(validClipWith(key, value), &error);
        QCOMPARE(item.has_value(), reads);
        if (!reads) {
            // The message must name the changed key, which shows that the clip was refused for the
            // intended reason and not for another fault.
            QVERIFY2(error.contains(key), qPrintable(error));
        }
    }

    void nonObjectsAreRejected_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("array") << QJsonValue(QJsonArray{});
        QTest::newRow("string") << QJsonValue(QStringLiteral("clip"));
        // A default QJsonValue is JSON null.
        QTest::newRow("null") << QJsonValue();
    }

    void nonObjectsAreRejected() {
        QFETCH(QJsonValue, value);
        QVERIFY(!ClipItem::fromJson(value));
    }

    void imageFileNameMustBeABareName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        // The accepted form is a hyphenated UUID in either letter case followed by a lower-case
        // ".png".
        QTest::newRow("upper-case") << "8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png" << true;
        QTest::newRow("lower-case") << "8c1b7e2a-95d4-4f0e-b6a3-2d9c4e7f1a05.png" << true;
        QTest::newRow("parent folder") << "../8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("absolute path") << "/etc/passwd" << false;
        QTest::newRow("sub folder") << "a/8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png" << false;
        // Begins with a valid name, so a check of the beginning alone would let it through; the
        // whole string has to match.
        QTest::newRow("trailing component") << "8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png/.." << false;
        QTest::newRow("braced") << "{8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05}.png" << false;
        QTest::newRow("other suffix") << "8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.PNG" << false;
        QTest::newRow("no suffix") << "8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05" << false;
        QTest::newRow("other name") << "holiday.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    // A stored name is joined to the images folder, so it must not be able to leave it.
    void imageFileNameMustBeABareName() {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QJsonObject object = validClipWith(QStringLiteral("type"), R"("image")").toObject();
        object.insert(QLatin1String("imageFileName"), name);
        const auto item = ClipItem::fromJson(object);
        // A string that is not a valid name does not refuse the clip: the field is read as absent.
        // A number in its place does refuse it, as strictness shows.
        QVERIFY(item);
        QCOMPARE(item->imageFileName.has_value(), kept);
        // The public check and the reader must agree on the same names.
        QCOMPARE(ClipItem::isValidImageFileName(name), kept);
    }

    void oneBadClipFailsTheList() {
        // The fault sits in the middle, so the test sees both that one bad entry fails the list
        // and that its position is reported.
        QJsonArray array{validClipWith(QStringLiteral("text"), R"("a")"),
                         validClipWith(QStringLiteral("createdAt"), R"("yesterday")"),
                         validClipWith(QStringLiteral("text"), R"("c")")};
        QString error;
        QVERIFY(!ClipItem::listFromJson(array, &error, QStringLiteral("history")));
        // The label passed in is followed by the zero-based index and the field: the second clip
        // gives history[1].createdAt.
        QVERIFY2(error.startsWith(QLatin1String("history[1].createdAt")), qPrintable(error));

        array.removeAt(1);
        const auto items = ClipItem::listFromJson(array);
        QVERIFY(items);
        // Both remaining clips carry the same id from validClipWith, so the list reader does not
        // refuse or merge duplicates.
        QCOMPARE(items->size(), 2);
        // Holds because order is kept and these clips have no extra keys, null fields or
        // lower-case identifiers that writing would change.
        QCOMPARE(ClipItem::listToJson(*items), array);
    }
};

// The generated moc code is included after this line because a class with Q_OBJECT is declared in
// a .cpp file, and moc's output needs to see its definition.
QUILLFEN_TEST(ClipItemJsonTest)
#include "ClipItemJsonTest.moc"
