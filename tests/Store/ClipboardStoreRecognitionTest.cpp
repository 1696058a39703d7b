#include "Models/UuidText.h"
#include "Store/RecognitionQueueFixture.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString hashA = QStringLiteral("aa01");
const QString hashB = QStringLiteral("bb02");
const QString hashC = QStringLiteral("cc03");

QStringList calledPaths(const ScriptedTextRecognitionEngine& engine) {
    QStringList paths;
    for (const auto& call : engine.calls()) {
        paths.append(call.imagePath);
    }
    return paths;
}

} // namespace

class ClipboardStoreRecognitionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At most two run; the oldest waiting request takes the first free place.
    void twoAtATimeOldestFirst() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        QSignalSpy states(&store, &ClipboardStore::ocrStatesChanged);
        const ClipItem a = run.image(hashA, 1, {QStringLiteral(" alpha ")});
        const ClipItem b = run.image(hashB, 2, {QStringLiteral("beta")});
        const ClipItem c = run.image(hashC, 3, {QStringLiteral("gamma")});
        for (const ClipItem& clip : {a, b, c}) {
            run.engine->hold(run.path(clip));
        }
        store.addCaptured(a);
        store.addCaptured(b);
        store.addCaptured(c);
        QTRY_COMPARE(run.engine->runningCount(), 2);
        QTest::qWait(50);
        QCOMPARE(run.engine->callCount(), 2);
        QVERIFY(!calledPaths(*run.engine).contains(run.path(c)));
        for (const ClipItem& clip : {a, b, c}) {
            QCOMPARE(store.ocrStatus(clip), ClipOCRStatus::processing);
        }
        QVERIFY(states.count() > 0);

        run.engine->release(run.path(a));
        QTRY_COMPARE(run.find(a.id)->ocrText, std::optional<QString>(QStringLiteral("alpha")));
        QCOMPARE(store.ocrStatus(a), ClipOCRStatus::complete);
        QTRY_COMPARE(run.engine->callCount(), 3);
        QCOMPARE(calledPaths(*run.engine).last(), run.path(c));
        QCOMPARE(run.engine->runningCount(), 2);

        run.engine->releaseAll();
        QTRY_COMPARE(run.find(c.id)->ocrText, std::optional<QString>(QStringLiteral("gamma")));
        QTRY_COMPARE(run.find(b.id)->ocrText, std::optional<QString>(QStringLiteral("beta")));
        QCOMPARE(run.engine->callCount(), 3);
    }

    // One recognition serves every clip of a hash: a repeated capture and a pinboard copy with a
    // file of its own both receive the text, and a waiting caller too.
    void sameHashSharesOneRecognition() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem first = run.image(hashA, 1, {QStringLiteral("shared")});
        run.engine->hold(run.path(first));
        store.addCaptured(first);
        QTRY_COMPARE(run.engine->runningCount(), 1);

        const ClipItem again = run.image(hashA, 5);
        store.addCaptured(again);
        QCOMPARE(store.history().size(), 1);
        ClipItem copy = run.image(hashA, 6);
        Pinboard board;
        board.name = QStringLiteral("Board");
        board.items = {copy};
        store.setPinboards({board});
        const auto answer = askText(store, copy, false);
        QVERIFY(!answer->done);

        run.engine->release(run.path(first));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->text, std::optional<QString>(QStringLiteral("shared")));
        QCOMPARE(run.find(first.id)->ocrText, answer->text);
        QCOMPARE(run.find(copy.id)->ocrText, answer->text);
        QCOMPARE(run.engine->callCount(), 1);
    }

    // A clip deleted while its image is read gets nothing; the late result leaves no status and
    // the waiting caller receives absent.
    void deletedWhileRunning() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem clip = run.image(hashA, 1, {QStringLiteral("late")});
        run.engine->hold(run.path(clip));
        store.addCaptured(clip);
        const auto answer = askText(store, clip, false);
        QTRY_COMPARE(run.engine->runningCount(), 1);
        store.setHistory({});
        run.engine->releaseAll();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->text, std::nullopt);
        QVERIFY(store.ocrStates().isEmpty());
        QVERIFY(store.allItems().isEmpty());
        QCOMPARE(run.engine->callCount(), 1);
    }

    // A clip whose image changed while it was read keeps its own state; the caller gets absent.
    void imageChangedWhileRunning() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem clip = run.image(hashA, 1, {QStringLiteral("old image")});
        run.engine->hold(run.path(clip));
        store.addCaptured(clip);
        const auto answer = askText(store, clip, false);
        QTRY_COMPARE(run.engine->runningCount(), 1);
        ClipItem changed = clip;
        changed.imageHash = hashB;
        store.setHistory({changed});
        run.engine->releaseAll();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->text, std::nullopt);
        QCOMPARE(run.find(clip.id)->ocrText, std::nullopt);
    }

    // The store may go before a recognition ends; the result then lands nowhere.
    void resultAfterStoreReleased() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem clip = run.image(hashA, 1, {QStringLiteral("orphan")});
        run.engine->hold(run.path(clip));
        store.addCaptured(clip);
        QTRY_COMPARE(run.engine->runningCount(), 1);
        run.h.store.reset();
        run.engine->releaseAll();
        QTRY_COMPARE(run.engine->runningCount(), 0);
        QTest::qWait(50);
    }

    // A failed image stays failed: not queued again, answered at once; force tries it again.
    void failureAndForce() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem clip = run.image(hashA, 1);
        run.engine->setFailure(run.path(clip), QStringLiteral("unreadable"));
        store.addCaptured(clip);
        QTRY_COMPARE(store.ocrStatus(clip), ClipOCRStatus::failed);

        ClipItem again = clip;
        again.id = QUuid::createUuid();
        again.createdAt = TimePoint{9};
        store.addCaptured(again);
        QTest::qWait(50);
        QCOMPARE(run.engine->callCount(), 1);
        const auto unforced = askText(store, clip, false);
        QVERIFY(unforced->done);
        QCOMPARE(unforced->text, std::nullopt);

        run.engine->setLines(run.path(clip), {QStringLiteral("second try")});
        const auto forced = askText(store, clip, true);
        QTRY_VERIFY(forced->done);
        QCOMPARE(forced->text, std::optional<QString>(QStringLiteral("second try")));
        QCOMPARE(store.ocrStatus(clip), ClipOCRStatus::complete);
        QCOMPARE(run.engine->callCount(), 2);
    }

    // No text is the empty string, complete, and never asked for again; the text is saved with
    // the clip while statuses are not.
    void emptyTextIsKnownAndSaved() {
        RecognitionRun run;
        ClipboardStore& store = run.make();
        const ClipItem blank = run.image(hashA, 1, {});
        const ClipItem words = run.image(hashB, 2, {QStringLiteral("line one"), QStringLiteral("line two")});
        store.addCaptured(blank);
        store.addCaptured(words);
        QTRY_VERIFY(run.find(blank.id)->ocrText && run.find(words.id)->ocrText);
        QCOMPARE(*run.find(blank.id)->ocrText, QString());
        QCOMPARE(store.ocrStatus(blank), ClipOCRStatus::complete);
        store.addCaptured(imageClip(*blank.imageFileName, hashA, 10));
        QTest::qWait(50);
        QCOMPARE(run.engine->callCount(), 2);

        QVERIFY(store.saveNow());
        const auto saved = ClipboardStore::Snapshot::fromJson(readBytes(run.h.storePath()));
        QVERIFY(saved);
        QCOMPARE(saved->history.size(), 2);
        QCOMPARE(saved->history.at(0).ocrText, std::optional<QString>(QString()));
        QCOMPARE(saved->history.at(1).ocrText, std::optional<QString>(QStringLiteral("line one\nline two")));
        QVERIFY(!readBytes(run.h.storePath()).contains("complete"));
    }

    // At start every image clip without text is queued, texts known for its image are copied
    // instead of read again, and a clip whose file is gone is skipped without a status.
    void queuedAtStart() {
        RecognitionRun run;
        run.make();
        ClipItem known = run.image(hashA, 5);
        known.ocrText = QStringLiteral("known");
        const ClipItem sameImage = run.image(hashA, 4);
        const ClipItem unread = run.image(hashB, 3, {QStringLiteral("fresh")});
        const ClipItem missing = imageClip(UuidText::format(QUuid::createUuid()) + QStringLiteral(".png"), hashC, 2);
        Pinboard board;
        board.items = {sameImage};
        run.h.store.reset();
        run.h.writeData(run.h.storePath(), snapshotJson({known, unread, missing}, {board}));
        ClipboardStore& store = run.make();
        QCOMPARE(run.find(sameImage.id)->ocrText, known.ocrText);
        QTRY_COMPARE(run.find(unread.id)->ocrText, std::optional<QString>(QStringLiteral("fresh")));
        QCOMPARE(calledPaths(*run.engine), QStringList{run.path(unread)});
        QCOMPARE(store.ocrStatus(missing), ClipOCRStatus::idle);
        QVERIFY(!store.ocrStates().contains(RecognitionRun::key(hashC)));

        // Asked for, a missing file fails without reaching the recognizer.
        const auto answer = askText(store, missing, false);
        QVERIFY(answer->done);
        QCOMPARE(answer->text, std::nullopt);
        QCOMPARE(store.ocrStatus(missing), ClipOCRStatus::failed);
        QCOMPARE(run.engine->callCount(), 1);
    }

    // Without automatic recognition nothing is queued, but asking still recognises.
    void automaticRecognitionOff() {
        RecognitionRun run;
        ClipboardStore& store = run.make(false);
        const ClipItem clip = run.image(hashA, 1, {QStringLiteral("on request")});
        store.addCaptured(clip);
        QTest::qWait(50);
        QCOMPARE(run.engine->callCount(), 0);
        QCOMPARE(store.ocrStatus(clip), ClipOCRStatus::idle);
        const auto answer = askText(store, clip, false);
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->text, std::optional<QString>(QStringLiteral("on request")));
        QCOMPARE(run.find(clip.id)->ocrText, answer->text);
    }
};

QUILLFEN_TEST(ClipboardStoreRecognitionTest)
#include "ClipboardStoreRecognitionTest.moc"
