#include "Store/RecognitionQueueFixture.h"
#include "Store/StoreHarness.h"
#include "Store/StoreJsonCache.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <functional>

// What store.json holds after each change, and how captures find the clip they repeat.
class ClipboardStoreSavedFileTest : public QObject {
    Q_OBJECT

    static QByteArray wholeDocument(const ClipboardStore& store) {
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
        const auto clipAt = [&store](int index) { return store.history().at(index); };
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
                 store.deleteItems({clipAt(1), clipAt(4)}, BarSource::history(), false);
             }},
            {"undo", [&] { QVERIFY(store.undoLastDelete()); }},
            {"image", [&] { store.addCaptured(imageClip(QStringLiteral("a.png"), QStringLiteral("00ff"), now + 2)); }},
            {"clear", [&] { store.clearHistory(); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            QVERIFY2(store.saveNow(), name);
            QVERIFY2(readBytes(h.storePath()) == wholeDocument(store), name);
        }
        // The debounced save on the worker writes the same.
        store.addCaptured(textClip(QStringLiteral("after clearing"), now + 3));
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(h.storePath()) == wholeDocument(store), 10000);
    }

    // The kept JSON of a clip is made again whatever field changed: a field given a new value shows
    // by itself; a change in place, where the text's storage stays where it was, shows once the clip
    // is marked changed, as the store does on each change it makes.
    void keptJsonFollowsEveryField() {
        // Texts of their own on the heap, so that nothing but the clip holds them.
        const auto own = [](const char* text) { return QString::fromUtf8(text); };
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
        const auto firstChar = [](std::optional<QString>& text) { (*text)[0] = QChar(u'X'); };
        // Whether the change is made in place, and so marked.
        const bool inPlace = true;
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
        for (const auto& [name, marked, change] : changes) {
            StoreJsonCache cache;
            QList<ClipItem> history{textClip(QStringLiteral("newer"), 2000), fullClip(),
                                    textClip(QStringLiteral("older"), 10)};
            if (QByteArray(name) == "recognised text arrives") {
                history[1].ocrText.reset();
            }
            QVERIFY2(cache.toJson({history, {}, {}, {}}) == snapshotJson(history), name);
            // Nothing else holds the list or the clip's texts now, so a change in place is one.
            change(history[1]);
            if (marked) {
                history[1].markChanged();
            }
            QVERIFY2(cache.toJson({history, {}, {}, {}}) == snapshotJson(history), name);
        }
    }

    // Recognised text reaches the file when it arrives and when a picture is read again to a text of
    // the same length.
    void savesFollowRecognisedText() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem clip =
            run.image(QStringLiteral("00aa"), run.h.now.secondsSinceReferenceDate, {QStringLiteral("first")});
        store.addCaptured(clip);
        QVERIFY(store.saveNow());
        const auto recognised = [&run, &clip] { return run.find(clip.id).value_or(ClipItem{}).ocrText; };
        QTRY_COMPARE(recognised(), std::optional<QString>(QStringLiteral("first")));
        QVERIFY(store.saveNow());
        QCOMPARE(readBytes(run.h.storePath()), wholeDocument(store));
        run.engine->setLines(run.path(clip), {QStringLiteral("again")});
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
        QTest::newRow("store.json readable") << true;
        QTest::newRow("store.json unreadable") << false;
    }
    void workerWritesWhatMemoryHoldsWhileTheMainThreadIsHeld() {
        QFETCH(bool, readable);
        StoreHarness h;
        const double now = h.now.secondsSinceReferenceDate;
        const QByteArray before = readable ? snapshotJson(textClips(3, now - 100)) : QByteArray("damaged");
        h.writeData(h.storePath(), before);
        ClipboardStore& store = h.make();
        const ClipItem last = textClip(QStringLiteral("copied before the main thread stopped"), now);
        store.addCaptured(last);
        // This thread runs no events from here on, as a held main thread would not.
        QVERIFY(ClipboardStore::writeLatestFromWorker(std::chrono::seconds(10)));
        const QString written = readable ? h.storePath() : h.sidePath();
        const auto snapshot = ClipboardStore::Snapshot::fromJson(readBytes(written));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->history, store.history());
        QVERIFY(snapshot->history.contains(last));
        if (!readable) {
            QCOMPARE(readBytes(h.storePath()), before);
        }
    }

    // A copy of content already in the history moves that clip to the top, after any kind of change
    // to the history; one the history does not have is added.
    void capturesFindTheClipTheyRepeat_data() {
        QTest::addColumn<ClipItem>("stored");
        QTest::addColumn<ClipItem>("copied");
        QTest::addColumn<bool>("same");
        addSameContentRows();
    }

    void capturesFindTheClipTheyRepeat() {
        QFETCH(ClipItem, stored);
        QFETCH(ClipItem, copied);
        QFETCH(bool, same);
        copied.id = QUuid::createUuid();
        const double now = 1000;
        // The repeated clip arrives by each way into the history, after the index has seen captures.
        const QList<std::pair<const char*, std::function<void(ClipboardStore&)>>> arrivals{
            {"loaded", [](ClipboardStore&) {}},
            {"captured", [&](ClipboardStore& store) { store.addCaptured(stored); }},
            {"set", [&](ClipboardStore& store) { store.setHistory(QList<ClipItem>{stored} + store.history()); }},
            {"deleted and restored",
             [&](ClipboardStore& store) {
                 store.addCaptured(stored);
                 store.deleteItems({store.history().first()}, BarSource::history(), false);
                 store.addCaptured(textClip(QStringLiteral("between"), now));
                 QVERIFY(store.undoLastDelete());
             }},
            {"edited into it",
             [&](ClipboardStore& store) {
                 if (stored.type == ClipType::text) {
                     const ClipItem target = store.history().last();
                     store.updateTextContent(*stored.text, std::nullopt, target);
                 } else {
                     store.setHistory(QList<ClipItem>{stored} + store.history());
                 }
             }},
        };
        for (const auto& [name, arrive] : arrivals) {
            StoreHarness h;
            const bool loaded = QByteArray(name) == "loaded";
            h.writeData(h.storePath(),
                        snapshotJson(loaded ? QList<ClipItem>{stored} + textClips(5, 5) : textClips(5, 5)));
            ClipboardStore& store = h.make();
            store.addCaptured(textClip(QStringLiteral("first capture"), now - 1));
            arrive(store);
            const qsizetype before = store.history().size();
            store.addCaptured(copied);
            QVERIFY2(store.history().first().sameContent(copied), name);
            QVERIFY2(store.history().size() == before + (same ? 0 : 1), name);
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
