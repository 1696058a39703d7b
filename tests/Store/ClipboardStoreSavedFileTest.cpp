/*
 * Holds what the store writes against snapshotJson, a plain serialisation of the same state, byte
 * for byte and not by parsed value. Some tests go through a whole store, which reads its file when
 * the harness makes it, so the file has to be written first. Others drive StoreJsonWriter alone,
 * with difficult texts, numbers and changes between two writes. The rest cover loading with odd
 * keys, the write made while the main thread is held, and captures that repeat a clip already in
 * the history.
 */
#include "Store/RecognitionQueueFixture.h"
#include "Store/StoreHarness.h"
#include "Store/StoreJsonWriter.h"
#include "Support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

// What store.json holds after each change, and how captures find the clip they repeat.
class ClipboardStoreSavedFileTest : public QObject {
    Q_OBJECT

    static QByteArray wholeDocument(const ClipboardStore& store) {
        // Serialises the store as it stands at the call, so a comparison with the file has to come
        // before the next change.
        return snapshotJson(store.history(), store.pinboards(), store.retentionPrunedRecordNames(),
                            store.cloudDeletedRecordNames());
    }

private Q_SLOTS:
    // Each save writes exactly the bytes a serialisation of the whole store gives, whatever changed
    // since the last one, including changes that keep a text's length.
    void everySaveWritesTheWholeDocument() {
        StoreHarness h;
        const double now = h.now.secondsSinceReferenceDate;
        h.writeData(h.storePath(), snapshotJson(textClips(40, now - 100)));
        ClipboardStore& store = h.make();
        const QUuid board = store.addPinboard(QStringLiteral("Work"), QStringLiteral("#FF0000")).id;
        // Looks the clip up when a step runs, because earlier steps move clips about. It returns a
        // copy, so the store can change its list while it works on the argument.
        const auto clipAt = [&store](int index) { return store.history().at(index); };
        // The steps run in this order on one store and build on each other: undo, for example,
        // needs the delete just before it. "Menu" and "Mens" both have four letters, so a writer
        // that compared lengths alone would leave the old title in the file.
        const QList<std::pair<const char*, std::function<void()>>> steps{
            {"capture", [&] { store.addCaptured(textClip(QStringLiteral("new one"), now)); }},
            {"capture again (moves)", [&] { store.addCaptured(textClip(QStringLiteral("clip 7"), now + 1)); }},
            {"title", [&] { store.setTitle(QStringLiteral("Menu"), clipAt(3)); }},
            {"title of the same length", [&] { store.setTitle(QStringLiteral("Mens"), clipAt(3)); }},
            {"edit text", [&] { store.updateTextContent(QStringLiteral("clip 9!"), std::nullopt, clipAt(5)); }},
            {"edit to the same length",
             [&] { store.updateTextContent(QStringLiteral("clip 9?"), std::nullopt, clipAt(0)); }},
            {"edit rich text",
             [&] {
                 store.updateTextContent(QStringLiteral("clip 9?"), QByteArray("{\\rtf1 clip 9?}"), clipAt(0),
                                         QByteArray("<b>clip 9?</b>"));
             }},
            {"title removed", [&] { store.setTitle(QString(), clipAt(3)); }},
            {"copy of an older clip again", [&] { store.promoteCopiedItem(clipAt(6), TimePoint{now + 0.5}); }},
            {"pin", [&] { store.saveToPinboard(clipAt(2), board); }},
            {"delete",
             [&] {
                 // Two clips that are not neighbours go in one deletion, which the undo step then
                 // has to bring back as a whole.
                 store.deleteItems({clipAt(1), clipAt(4)}, BarSource::history(), false);
             }},
            {"undo", [&] { QVERIFY(store.undoLastDelete()); }},
            {"image", [&] { store.addCaptured(imageClip(QStringLiteral("a.png"), QStringLiteral("00ff"), now + 2)); }},
            {"clear", [&] { store.clearHistory(); }},
        };
        // Saving after each step, not once at the end, gives the writer an earlier state that it
        // could wrongly reuse. A failed check inside a step leaves just that step's function, so
        // the loop goes on, but the test still counts as failed.
        for (const auto& [name, step] : steps) {
            step();
            // The step's name is the failure message, which tells at which change the file and the
            // store parted.
            QVERIFY2(store.saveNow(), name);
            QVERIFY2(readBytes(h.storePath()) == wholeDocument(store), name);
        }
        // The debounced save on the worker writes the same.
        store.addCaptured(textClip(QStringLiteral("after clearing"), now + 3));
        // No saveNow here: the waiting macro runs the event loop until the delayed save has
        // reached the file, for at most ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(h.storePath()) == wholeDocument(store), 10000);
    }

    // Keys beside a clip's fields, ours or another version's, never make store.json unreadable, whatever their
    // value: a wrongly typed mark of a cut file list is ignored, a true one still read.
    void keysBesideTheFieldsDoNotRefuseTheStore_data() {
        // Text put in front of each "fileURLs" key. It ends with a comma, so that the document
        // stays valid JSON and just the added key is odd.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("cut");
        QTest::newRow("cut mark as text") << QByteArray(R"("fileListCut":"yes",)") << false;
        QTest::newRow("cut mark as number") << QByteArray(R"("fileListCut":1,)") << false;
        QTest::newRow("cut mark as object") << QByteArray(R"("fileListCut":{"n":1000},)") << false;
        QTest::newRow("cut mark true") << QByteArray(R"("fileListCut":true,)") << true;
        QTest::newRow("unknown key") << QByteArray(R"("fileCount":[1500],)") << false;
    }
    void keysBesideTheFieldsDoNotRefuseTheStore() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, cut);
        StoreHarness h;
        // Two paths and a time just before the harness's present, so that this clip comes first in
        // the history, ahead of the text clip made one second older.
        ClipItem files = textClip(QStringLiteral("a.txt, b.txt"), h.now.secondsSinceReferenceDate - 1, ClipType::file);
        files.fileURLs = {QStringLiteral("file:///tmp/a.txt"), QStringLiteral("file:///tmp/b.txt")};
        Pinboard board;
        board.name = QStringLiteral("Work");
        board.colorHex = QStringLiteral("#FF0000");
        ClipItem pinned = files;
        // The pinned clip is a copy and would otherwise share its identifier with the one in the
        // history.
        pinned.id = QUuid::createUuid();
        board.items = {pinned};
        QByteArray json =
            snapshotJson({files, textClip(QStringLiteral("text"), h.now.secondsSinceReferenceDate - 2)}, {board});
        // Two clips in the history and one on the board give three keys. Without this check a
        // change of the key's spelling would let the replacement do nothing and the test pass on
        // an untouched file.
        QCOMPARE(json.count(R"("fileURLs":)"), 3);
        // With the number row, "fileURLs": becomes "fileListCut":1,"fileURLs": in all three clips,
        // the text clip too.
        json.replace(R"("fileURLs":)", extra + R"("fileURLs":)");
        h.writeData(h.storePath(), json);
        ClipboardStore& store = h.make();
        QVERIFY(!store.storeFileUnreadable());
        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().first().fileURLs, files.fileURLs);
        QCOMPARE(store.history().first().fileListCut, cut);
        QCOMPARE(store.pinboards().size(), 1);
        // Clips on a board are checked as well as those in the history, since both carry the added
        // key.
        QCOMPARE(store.pinboards().first().items.first().fileListCut, cut);
    }

    // The writer gives the bytes QJsonDocument gives for every kind of text, number and field: escapes,
    // UTF-8, surrogates without their other half, the keys' order.
    void writtenJsonMatchesQt_data() {
        QTest::addColumn<ClipItem>("clip");
        const auto text = [](const QString& value) { return textClip(value, 800000000.25); };
        // Builds a text from single UTF-16 units, because a string literal cannot spell half a
        // surrogate pair. The length is passed along, and QString copies the units before the list
        // goes away.
        const auto units = [](std::initializer_list<char16_t> list) {
            return QString(reinterpret_cast<const QChar*>(std::data(list)), qsizetype(list.size()));
        };
        QTest::newRow("plain") << text(QStringLiteral("Clip number 1\nsecond line"));
        QTest::newRow("empty text") << text(QString());
        // Characters with a short escape, then control characters without one, then 0x7f, which
        // JSON allows unescaped.
        QTest::newRow("escapes") << text(QStringLiteral("q\"b\\s/ \b\f\n\r\t\x01\x1f\x7f end"));
        // The quote stands at index 37, the accented letter at 58 and the line break at 89, with
        // plain letters between them. A writer that copies plain runs in blocks has to stop at the
        // right place each time.
        QTest::newRow("long, special deep inside") << text(QString(37, u'a') + u'"' + QString(20, u'b') + u'\u00e9' +
                                                           QString(30, u'c') + u'\n' + QString(9, u'd'));
        // U+07FF is the last character that takes two bytes in UTF-8, and U+0800 the first that
        // takes three.
        QTest::newRow("two and three bytes") << text(QStringLiteral("caf\u00e9 \u20ac \u4e2d\u6587 \u07ff\u0800"));
        QTest::newRow("noncharacters") << text(units({u'a', 0xfffe, 0xffff, 0xfdd0, u'b'}));
        // U+1F600 is the pair D83D DE00 and becomes four bytes in UTF-8. U+10FFFF is the last code
        // point there is.
        QTest::newRow("surrogate pair") << text(QStringLiteral("smile \U0001F600 \U0010FFFF"));
        // Nothing follows the high half, so a writer that looks ahead for the low one must not
        // read beyond the text.
        QTest::newRow("high surrogate at the end") << text(units({u'a', 0xd83d}));
        // The unit after the lone half is an ordinary letter, which must still be written and not
        // swallowed as the other half.
        QTest::newRow("high surrogate before text")
            << text(units({0xd83d, u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h'}));
        QTest::newRow("low surrogate alone") << text(units({0xde00, u'x'}));
        // The first high half stands alone, and the second forms U+1F600 with the low one, so a
        // failed match must not use up the unit it looked at.
        QTest::newRow("two highs then a low") << text(units({0xd83d, 0xd83d, 0xde00}));
        // A text that is absent, unlike the row with an empty one above: the optional holds no
        // value at all.
        QTest::newRow("no text") << [] {
            ClipItem clip = textClip({}, 5, ClipType::color);
            clip.text.reset();
            clip.colorHex = QStringLiteral("#AABBCC");
            return clip;
        }();
        // Optional fields are filled together here, so that the order of their keys is compared
        // too. The title is present but empty, which is not the same as having none.
        QTest::newRow("every field") << [] {
            ClipItem clip = textClip(QStringLiteral("t"), 1000.5, ClipType::richText);
            clip.rtfData = QByteArray("{\\rtf1 \xff\x00 some}");
            clip.htmlData = QByteArray("<b>x</b>?>");
            clip.imageFileName = QStringLiteral("name.png");
            clip.imageHash = QStringLiteral("00ff");
            clip.ocrText = QStringLiteral("read \"this\"");
            clip.fileURLs = {QStringLiteral("file:///tmp/a b"), QStringLiteral("file:///tmp/\u00e9")};
            clip.fileListCut = true;
            clip.colorHex = QStringLiteral("#000000");
            clip.sourceBundleID = QStringLiteral("org.example.Editor");
            clip.sourceAppName = QStringLiteral("Editor");
            clip.customTitle = QString();
            return clip;
        }();
        // A list of one entry, where the row above has two: no separator may be written.
        QTest::newRow("one file") << [] {
            ClipItem clip = textClip({}, 7, ClipType::file);
            clip.text.reset();
            clip.fileURLs = {QStringLiteral("file:///x")};
            return clip;
        }();
        // One value is a null byte array and the other an empty one, but both optionals are set.
        // Each has to come out as snapshotJson writes it.
        QTest::newRow("empty data") << [] {
            ClipItem clip = textClip(QStringLiteral("t"), 7, ClipType::richText);
            clip.rtfData = QByteArray();
            clip.htmlData = QByteArray("");
            return clip;
        }();
        QTest::newRow("null identifier") << [&text] {
            ClipItem clip = text(QStringLiteral("t"));
            clip.id = QUuid();
            return clip;
        }();
        // The two kinds of clip that no row above has used.
        for (const auto type : {ClipType::image, ClipType::link}) {
            QTest::newRow(qPrintable(rawValue(type))) << textClip(QStringLiteral("t"), 3, type);
        }
        // Edges of number formatting: zero with a sign, the smallest double above zero (5e-324),
        // the whole numbers around 2^53, where doubles stop holding each integer, and around 2^63,
        // where a signed 64-bit integer ends. JSON has no number for the infinities and NaN, so
        // there too the writer must follow Qt.
        const double times[] = {0,
                                -0.0,
                                0.5,
                                -1.5,
                                1e-7,
                                5e-324,
                                787654321.123456,
                                123456789012345.6,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740994.0,
                                -9007199254740994.0,
                                1e20,
                                9.2233720368547758e18,
                                -9.2233720368547758e18,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
        for (const double time : times) {
            // Seventeen significant digits tell any two doubles apart, so close values such as
            // 9007199254740991 and 9007199254740992 get row names of their own.
            QTest::newRow(qPrintable(QStringLiteral("date %1").arg(time, 0, 'g', 17)))
                << textClip(QStringLiteral("t"), time);
        }
    }

    void writtenJsonMatchesQt() {
        QFETCH(ClipItem, clip);
        // One writer serves all three documents, so anything left over from the one before would
        // show in the next, most clearly in the empty one at the end.
        StoreJsonWriter writer;
        const QList<ClipItem> history{clip, textClip(QStringLiteral("second"), 1)};
        QCOMPARE(writer.toJson({history, {}, {}, {}}), snapshotJson(history));
        const QList<Pinboard> boards{Pinboard{}};
        // One name contains a quote, so names need escaping as well. A QSet promises no order of
        // its own, and the bytes match just when both sides write the names in the same one.
        const QSet<QString> pruned{QStringLiteral("a"), QStringLiteral("b\"")};
        QCOMPARE(writer.toJson({{clip}, boards, pruned, QSet<QString>()}),
                 snapshotJson({clip}, boards, pruned, QSet<QString>()));
        QCOMPARE(writer.toJson({{}, {}, {}, {}}), snapshotJson({}));
    }

    // Times as clips are made, with their fractions of a second, are written as Qt writes them.
    void writtenTimesMatchQt() {
        // A fixed seed gives the same 5000 times on each run, so a failure can be repeated.
        QRandomGenerator random(49);
        QList<ClipItem> history;
        for (int i = 0; i < 5000; ++i) {
            // Odd rounds stay below 1e9. Even ones take a power of ten from 1e-8 to 1e16, as the
            // upper bound of 17 is left out.
            const double scale = i % 2 ? 1e9 : std::pow(10.0, random.bounded(-8, 17));
            // Each third time is negative, starting with the first: i = 0, 3, 6 and so on.
            history.append(textClip(QStringLiteral("t"), random.generateDouble() * scale * (i % 3 ? 1 : -1)));
        }
        QCOMPARE(StoreJsonWriter().toJson({history, {}, {}, {}}), snapshotJson(history));
    }

    // A save writes every field as the clip holds it then, whether the field was given a new value or
    // changed in place, where the text's storage stays where it was.
    void writtenJsonFollowsEveryField() {
        // Texts of their own on the heap, so that nothing but the clip holds them.
        const auto own = [](const char* text) { return QString::fromUtf8(text); };
        // A clip with every field set that the changes below touch, made anew for each change, so
        // that no change sees the result of another.
        const auto fullClip = [&own] {
            ClipItem clip = textClip(own("some text"), 1000);
            clip.type = ClipType::richText;
            clip.rtfData = QByteArray("{\\rtf1 some text}");
            clip.htmlData = QByteArray("<b>some text</b>");
            clip.imageFileName = own("not an image.png");
            clip.imageHash = own("00ff");
            clip.ocrText = own("read");
            clip.fileURLs = QStringList{own("file:///tmp/a"), own("file:///tmp/b")};
            clip.colorHex = own("#AABBCC");
            clip.sourceBundleID = own("org.example.Editor");
            clip.sourceAppName = own("Editor");
            clip.customTitle = own("title");
            return clip;
        };
        // Writing through the index keeps the storage where it is as long as nobody shares it.
        // Address and length then stay the same while the content differs, which is what the
        // marked rows are about.
        const auto firstChar = [](std::optional<QString>& text) { (*text)[0] = QChar(u'X'); };
        // Whether the change is made in place, and so marked.
        const bool inPlace = true;
        // Each entry holds a name, whether the clip has to be marked, and the change. The swap is
        // a case of its own: both texts keep their storage but change fields. Among the changes in
        // place, the color turns from #AABBCC into #0ABBCC, again the same length.
        const QList<std::tuple<const char*, bool, std::function<void(ClipItem&)>>> changes{
            {"identifier", !inPlace, [](ClipItem& c) { c.id = QUuid::createUuid(); }},
            {"kind", !inPlace, [](ClipItem& c) { c.type = ClipType::text; }},
            {"date", !inPlace, [](ClipItem& c) { c.createdAt.secondsSinceReferenceDate += 1; }},
            {"file list cut", !inPlace, [](ClipItem& c) { c.fileListCut = true; }},
            {"text gone", !inPlace, [](ClipItem& c) { c.text.reset(); }},
            {"text empty", !inPlace, [](ClipItem& c) { c.text = QString(); }},
            {"text of the same length", !inPlace, [](ClipItem& c) { c.text = QStringLiteral("same text"); }},
            {"recognised text arrives", !inPlace, [](ClipItem& c) { c.ocrText = QStringLiteral("read"); }},
            {"file URL added", !inPlace, [](ClipItem& c) { c.fileURLs.append(QStringLiteral("file:///tmp/c")); }},
            {"title renamed", !inPlace, [](ClipItem& c) { c.customTitle = QStringLiteral("other"); }},
            {"text and title swap", !inPlace, [](ClipItem& c) { std::swap(c.text, c.customTitle); }},
            {"text in place", inPlace, [&](ClipItem& c) { firstChar(c.text); }},
            {"rtf in place", inPlace, [](ClipItem& c) { (*c.rtfData)[2] = 'X'; }},
            {"html in place", inPlace, [](ClipItem& c) { (*c.htmlData)[3] = 'X'; }},
            {"image file in place", inPlace, [&](ClipItem& c) { firstChar(c.imageFileName); }},
            {"image hash in place", inPlace, [&](ClipItem& c) { firstChar(c.imageHash); }},
            {"recognised text in place", inPlace, [&](ClipItem& c) { firstChar(c.ocrText); }},
            {"file URL in place", inPlace, [](ClipItem& c) { c.fileURLs[1][8] = QChar(u'X'); }},
            {"color in place", inPlace, [&](ClipItem& c) { (*c.colorHex)[1] = QChar(u'0'); }},
            {"source in place", inPlace, [&](ClipItem& c) { firstChar(c.sourceBundleID); }},
            {"source name in place", inPlace, [&](ClipItem& c) { firstChar(c.sourceAppName); }},
            {"title in place", inPlace, [&](ClipItem& c) { firstChar(c.customTitle); }},
        };
        // A new writer for each change, so that what it remembers comes from this history alone.
        for (const auto& [name, marked, change] : changes) {
            StoreJsonWriter writer;
            // The changed clip stands between two that stay as they are, so damage to the bytes
            // before or after it would show too.
            QList<ClipItem> history{textClip(QStringLiteral("newer"), 2000), fullClip(),
                                    textClip(QStringLiteral("older"), 10)};
            // The full clip already holds "read", the very text this change sets. Without clearing
            // it first, nothing would change.
            if (QByteArray(name) == "recognised text arrives") {
                history[1].ocrText.reset();
            }
            // The first write lets the writer see the clip as it was. The second one, after the
            // change, is where stale bytes would come out.
            QVERIFY2(writer.toJson({history, {}, {}, {}}) == snapshotJson(history), name);
            // Nothing else holds the list or the clip's texts now, so a change in place is one.
            change(history[1]);
            // A change in place has to be announced with markChanged. The other changes get no
            // mark, and the writer has to notice them by itself.
            if (marked) {
                history[1].markChanged();
            }
            QVERIFY2(writer.toJson({history, {}, {}, {}}) == snapshotJson(history), name);
        }
    }

    // Recognised text reaches the file when it arrives and when a picture is read again to a text of
    // the same length.
    void savesFollowRecognisedText() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        // The picture comes with the lines that the recognition is to find in it, so the text to
        // wait for is known.
        const ClipItem clip =
            run.image(QStringLiteral("00aa"), run.h.now.secondsSinceReferenceDate, {QStringLiteral("first")});
        store.addCaptured(clip);
        QVERIFY(store.saveNow());
        // Looks the clip up in the store each time, as the copy held here does not change. If it
        // were gone, an empty clip without text would make the comparison fail instead of the
        // access.
        const auto recognised = [&run, &clip] { return run.find(clip.id).value_or(ClipItem{}).ocrText; };
        QTRY_COMPARE(recognised(), std::optional<QString>(QStringLiteral("first")));
        QVERIFY(store.saveNow());
        QCOMPARE(readBytes(run.h.storePath()), wholeDocument(store));
        // "again" has five letters like "first", so the second reading changes the content but not
        // the length.
        run.engine->setLines(run.path(clip), {QStringLiteral("again")});
        // The answer arrives through the event loop, so the test waits for done before it looks at
        // the text.
        const auto answer = askText(store, clip, true);
        QTRY_VERIFY(answer->done);
        QCOMPARE(recognised(), std::optional<QString>(QStringLiteral("again")));
        QVERIFY(store.saveNow());
        QCOMPARE(readBytes(run.h.storePath()), wholeDocument(store));
    }

    // When the main thread does not answer (the quit watchdog), the save worker still adds what was
    // copied since the last save to store.json, or beside it while store.json cannot be read.
    void workerWritesWhatMemoryHoldsWhileTheMainThreadIsHeld_data() {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("damagedSince");
        QTest::newRow("store.json readable") << true << false;
        QTest::newRow("store.json unreadable") << false << false;
        // Replaced by another machine's half-synced file while the main thread was held.
        QTest::newRow("store.json unreadable since it was read") << false << true;
    }
    void workerWritesWhatMemoryHoldsWhileTheMainThreadIsHeld() {
        QFETCH(bool, readable);
        QFETCH(bool, damagedSince);
        StoreHarness h;
        const double now = h.now.secondsSinceReferenceDate;
        // For the last row the file is valid at first, so that the store loads it. Just the row of
        // the unreadable file starts with bytes that are no JSON.
        QByteArray before = readable || damagedSince ? snapshotJson(textClips(3, now - 100)) : QByteArray("damaged");
        h.writeData(h.storePath(), before);
        ClipboardStore& store = h.make();
        const ClipItem last = textClip(QStringLiteral("copied before the main thread stopped"), now);
        store.addCaptured(last);
        // Cut in half after the store has read it, so the file no longer parses while memory still
        // holds its three clips.
        if (damagedSince) {
            before = before.left(before.size() / 2);
            h.writeData(h.storePath(), before);
        }
        // This thread runs no events from here on, as a held main thread would not.
        QVERIFY(ClipboardStore::writeLatestFromWorker(std::chrono::seconds(10)));
        // In both unreadable rows the result goes to the side file.
        const QString written = readable ? h.storePath() : h.sidePath();
        const auto snapshot = ClipboardStore::Snapshot::fromJson(readBytes(written));
        QVERIFY(snapshot);
        // With a readable file the document holds the whole history, the three old clips and the
        // new one. When the file was damaged later, the side file holds just the new clip,
        // although memory has all four.
        QCOMPARE(snapshot->history, damagedSince ? QList<ClipItem>{last} : store.history());
        QVERIFY(snapshot->history.contains(last));
        // A file that cannot be read must stay as it is, byte for byte, so that nothing in it is
        // lost.
        if (!readable) {
            QCOMPARE(readBytes(h.storePath()), before);
        }
    }

    // A copy of content already in the history moves that clip to the top, after any kind of change
    // to the history; one the history does not have is added.
    void capturesFindTheClipTheyRepeat_data() {
        // Each row gives a clip that is in the history, a copied one, and whether the two count as
        // the same content.
        QTest::addColumn<ClipItem>("stored");
        QTest::addColumn<ClipItem>("copied");
        QTest::addColumn<bool>("same");
        addSameContentRows();
    }

    void capturesFindTheClipTheyRepeat() {
        QFETCH(ClipItem, stored);
        QFETCH(ClipItem, copied);
        QFETCH(bool, same);
        // A new identifier, so that the repeated clip can be found by its content alone.
        copied.id = QUuid::createUuid();
        const double now = 1000;
        // The repeated clip arrives by each way into the history, after the index has seen captures.
        const QList<std::pair<const char*, std::function<void(ClipboardStore&)>>> arrivals{
            {"loaded", [](ClipboardStore&) {}},
            {"captured", [&](ClipboardStore& store) { store.addCaptured(stored); }},
            {"set", [&](ClipboardStore& store) { store.setHistory(QList<ClipItem>{stored} + store.history()); }},
            {"deleted and restored",
             [&](ClipboardStore& store) {
                 // Another capture comes between deletion and undo, so the clip returns to a
                 // history that has changed since, and has to be found there again.
                 store.addCaptured(stored);
                 store.deleteItems({store.history().first()}, BarSource::history(), false);
                 store.addCaptured(textClip(QStringLiteral("between"), now));
                 QVERIFY(store.undoLastDelete());
             }},
            {"edited into it",
             [&](ClipboardStore& store) {
                 // Editing text can produce just a text clip, and such a row must have its text
                 // set, as it is read without a check. Other kinds are put in through setHistory
                 // instead.
                 if (stored.type == ClipType::text) {
                     const ClipItem target = store.history().last();
                     store.updateTextContent(*stored.text, std::nullopt, target);
                 } else {
                     store.setHistory(QList<ClipItem>{stored} + store.history());
                 }
             }},
        };
        // Each way of arriving gets a harness and a store of its own, so that no repeated clip is
        // left over from the way before.
        for (const auto& [name, arrive] : arrivals) {
            StoreHarness h;
            const bool loaded = QByteArray(name) == "loaded";
            // Just the first way finds the clip in the file. The others start from five plain
            // texts and add it later.
            h.writeData(h.storePath(),
                        snapshotJson(loaded ? QList<ClipItem>{stored} + textClips(5, 5) : textClips(5, 5)));
            ClipboardStore& store = h.make();
            store.addCaptured(textClip(QStringLiteral("first capture"), now - 1));
            arrive(store);
            // Counted after the clip has arrived. Loaded, for example, there are 1 + 5 clips and
            // the first capture, 7 in all: a repeat leaves 7, new content makes 8.
            const qsizetype before = store.history().size();
            store.addCaptured(copied);
            QVERIFY2(store.history().first().sameContent(copied), name);
            QVERIFY2(store.history().size() == before + (same ? 0 : 1), name);
            // Size and first place do not show which clip was moved, so the clips with this
            // content are counted: after a repeat there must be exactly one.
            qsizetype holding = 0;
            for (const ClipItem& clip : store.history()) {
                holding += clip.sameContent(copied) ? 1 : 0;
            }
            QVERIFY2(holding == 1 || !same, name);
        }
    }
};

QUILLFEN_TEST(ClipboardStoreSavedFileTest)
#include "ClipboardStoreSavedFileTest.moc"
