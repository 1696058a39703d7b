/*
 * Drives the paste queue and its session through whole user flows, with the program around them
 * replaced by recorded hooks. Starting a queue fills its session with clips, and each press of
 * paste-next asks the session for a ticket, picks a target and hands clip, target and completion
 * to the paste service. The fixture stores that completion instead of running it, so a test can
 * end, restart or destroy the queue while a paste is still open. Calling it with true moves the
 * session on, and with false leaves it on the same clip. Two tests and the hotkey table use a bare
 * session, without store or workspace.
 */
#include "Monitor/PasteQueue.h"
#include "Monitor/MonitorFixture.h"
#include "Monitor/PasteService.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// A queue over a store in a throw-away folder and the scripted workspace; pastes wait until the
// test completes them.
struct QueueFixture : StoreFixture {
    // One paste the queue has asked for. It stays open, and the session stays dispatching, until
    // the test calls the completion with the outcome.
    struct Dispatch {
        ClipItem item;
        RunningApplication target;
        std::function<void(bool)> completion;
    };

    // Held by pointer so that a test can destroy the queue early while the recorded dispatches
    // live on in the fixture.
    std::unique_ptr<PasteQueue> queue;
    QList<Dispatch> dispatches;
    QStringList toasts;
    // Window and menu hooks append here in the order they run, so comparing the whole list checks
    // the order as well as the calls.
    QStringList calls;
    // While this and the last active application are empty and nothing is in front, the queue has
    // nowhere to paste.
    std::optional<RunningApplication> pasteTarget;
    std::optional<RunningApplication> lastActive;
    bool filesUsable = true;
    int filePrompts = 0;
    // Copy of the suppression flag taken inside the file prompt. The flag is off again once the
    // press returns, so a later look could not show that it had been on.
    bool suppressedDuringPrompt = false;
    bool manualSuppression = false;

    // Store and workspace belong to the base, which is built before these members and destroyed
    // after them, so the raw pointers passed here stay valid for the queue's whole life. The
    // lambdas capture this, so the fixture must not move once built.
    QueueFixture() {
        PasteQueue::Services services;
        services.store = store.get();
        services.workspace = &workspace;
        services.paste = [this](const ClipItem& item, const RunningApplication& target,
                                std::function<void(bool)> completion) {
            // Nothing is pasted here. The completion is moved into the list, which makes every
            // paste asynchronous from the queue's point of view.
            dispatches.append({item, target, std::move(completion)});
        };
        PasteQueue::Hooks hooks;
        hooks.pasteTarget = [this] { return pasteTarget; };
        hooks.lastActiveApp = [this] { return lastActive; };
        hooks.isQuillfen = [](const RunningApplication& application) { return application.pid == ownPid; };
        hooks.ensureFileAccess = [this](const ClipItem&) {
            ++filePrompts;
            suppressedDuringPrompt = manualSuppression;
            return filesUsable;
        };
        // Reads the same flag that the next hook writes, so the queue sees its own change and can
        // put the earlier state back.
        hooks.isAutoHideSuppressed = [this] { return manualSuppression; };
        hooks.setManualAutoHideSuppression = [this](bool on) { manualSuppression = on; };
        hooks.hideBar = [this] { calls.append(QStringLiteral("hideBar")); };
        hooks.presentWindow = [this] { calls.append(QStringLiteral("present")); };
        hooks.orderOutWindow = [this] { calls.append(QStringLiteral("orderOut")); };
        hooks.rebuildStatusMenu = [this] { calls.append(QStringLiteral("menu")); };
        hooks.showToast = [this](const QString& message, const QString&, double) { toasts.append(message); };
        queue = std::make_unique<PasteQueue>(services, hooks);
    }

    PasteQueueSession& session() { return queue->session(); }

    // Puts an application in front and returns it. Later pastes then prefer it over the target
    // chosen when the queue started.
    RunningApplication front(const QString& bundleID, qint64 pid) {
        const RunningApplication app = application(bundleID, pid);
        workspace.bringToFront(app);
        return app;
    }
};

} // namespace

class PasteQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the ticket of the current queue, position and dispatch moves the queue.
    void ticketsAreCheckedAgainstTheCurrentDispatch() {
        PasteQueueSession session;
        session.start(textClips(3));
        const auto first = session.beginDispatch();
        QVERIFY(first);
        QCOMPARE(first->index, 0);
        // One dispatch at a time: while the first ticket is open no second one is given out.
        QVERIFY(!session.beginDispatch());
        // Skipping, going back and reversing are ignored during a dispatch, since moving the index
        // or the clips would let the open ticket refer to another clip.
        session.skip();
        session.goBack();
        session.reverseRemaining();
        QCOMPARE(session.index(), 0);
        QCOMPARE(textsOf(session.items()), textsOf(textClips(3)));

        // Differs from the valid ticket only in its position, 1 instead of 0. It must be refused
        // without closing the real dispatch.
        PasteQueueSession::Ticket stale = *first;
        stale.index = 1;
        QVERIFY(!session.complete(stale, true));
        QVERIFY(session.isDispatching());

        QVERIFY(session.complete(*first, true));
        QCOMPARE(session.index(), 1);
        QVERIFY(!session.isDispatching());
        // The same ticket twice: the dispatch it belonged to is over.
        QVERIFY(!session.complete(*first, true));
        QCOMPARE(session.index(), 1);

        const auto second = session.beginDispatch();
        QVERIFY(second);
        // Restarting with a dispatch open drops that dispatch and sets the index back to 0. The
        // old ticket must not advance the new queue.
        session.start(textClips(2));
        QVERIFY(!session.complete(*second, true));
        QCOMPARE(session.index(), 0);
        QVERIFY(!session.isDispatching());
    }

    void skipGoBackAndReverse() {
        PasteQueueSession session;
        session.start(textClips(5));
        session.skip();
        session.skip();
        // The index is 2 here, so only positions 2 to 4 turn round: 0 1 | 2 3 4 becomes 0 1 | 4 3
        // 2. Clips already passed keep their places.
        session.reverseRemaining();
        QCOMPARE(textsOf(session.items()),
                 (QStringList{QStringLiteral("clip 0"), QStringLiteral("clip 1"), QStringLiteral("clip 4"),
                              QStringLiteral("clip 3"), QStringLiteral("clip 2")}));
        session.skip();
        session.skip();
        session.skip();
        QVERIFY(session.isDone());
        QVERIFY(!session.currentItem());
        // The index stops at the count, 5, which is the done position. One step back from there
        // gives index 4, which holds clip 2 after the reversal.
        session.skip();
        QCOMPARE(session.index(), 5);
        session.goBack();
        QCOMPARE(session.currentItem()->text, QStringLiteral("clip 2"));

        PasteQueueSession empty;
        QSignalSpy index(&empty, &PasteQueueSession::indexChanged);
        empty.goBack();
        empty.skip();
        QVERIFY(!empty.beginDispatch());
        QCOMPARE(index.count(), 0);
        // An empty session is not done, although its index equals its count. The hotkey relies on
        // this to tell no queue from a finished one.
        QVERIFY(!empty.isDone());
    }

    void startingNothingChangesNothing() {
        QueueFixture f;
        // The generation is shared by the whole process and other tests change it too, so tests
        // compare it with an earlier reading and never with a fixed number.
        const quint64 generation = PasteService::pasteGeneration();
        f.queue->startPasteQueue({});
        QCOMPARE(PasteService::pasteGeneration(), generation);
        QVERIFY(f.calls.isEmpty());
        QVERIFY(!f.queue->queueImageLease());
        QCOMPARE(f.session().count(), 0);
    }

    void startHidesTheBarShowsTheWindowAndReturnsToTheTarget() {
        QueueFixture f;
        const RunningApplication editor = application(QStringLiteral("org.example.Editor"), 10);
        f.workspace.runningPids.insert(10);
        f.pasteTarget = editor;
        const quint64 generation = PasteService::pasteGeneration();
        f.queue->startPasteQueue(textClips(2));
        QVERIFY(PasteService::pasteGeneration() != generation);
        QCOMPARE(f.calls, (QStringList{QStringLiteral("hideBar"), QStringLiteral("present"), QStringLiteral("menu")}));
        QCOMPARE(f.workspace.activations, QList<RunningApplication>{editor});
        QCOMPARE(f.queue->queueTarget(), std::optional(editor));
        QVERIFY(f.queue->queueImageLease());
        QCOMPARE(f.session().count(), 2);
    }

    // Each paste goes to the application in front, else the last queue target, else the last
    // other active application; never to this program.
    void targetChoice_data() {
        QTest::addColumn<bool>("frontIsOwn");
        QTest::addColumn<bool>("frontRuns");
        QTest::addColumn<bool>("queueTargetRuns");
        QTest::addColumn<QString>("expected");
        // The queue starts with target queued (20), and last (30) is the fallback. Each later row
        // takes away one more choice: own program or an ended front leads to queued, and losing
        // pid 20 as well leads to last.
        QTest::newRow("front") << false << true << true << QStringLiteral("front");
        QTest::newRow("own program in front") << true << true << true << QStringLiteral("queued");
        QTest::newRow("front ended") << false << false << true << QStringLiteral("queued");
        QTest::newRow("queue target ended") << true << true << false << QStringLiteral("last");
    }

    void targetChoice() {
        QFETCH(bool, frontIsOwn);
        QFETCH(bool, frontRuns);
        QFETCH(bool, queueTargetRuns);
        QFETCH(QString, expected);
        QueueFixture f;
        const RunningApplication queued = application(QStringLiteral("queued"), 20);
        const RunningApplication last = application(QStringLiteral("last"), 30);
        f.workspace.runningPids = {20, 30};
        f.pasteTarget = queued;
        f.lastActive = last;
        f.queue->startPasteQueue(textClips(2));
        // Ended only after the start, so the queue already remembers it as its target and has to
        // notice at paste time that it no longer runs.
        if (!queueTargetRuns) {
            f.workspace.runningPids.remove(20);
        }
        f.front(frontIsOwn ? QStringLiteral("own") : QStringLiteral("front"), frontIsOwn ? ownPid : 40);
        if (!frontRuns) {
            f.workspace.runningPids.remove(40);
        }
        f.queue->pasteNextInQueue();
        QCOMPARE(f.dispatches.size(), 1);
        QCOMPARE(f.dispatches.first().target.bundleID, std::optional(expected));
        // The application chosen becomes the new queue target. In the first row it changes from
        // queued to front, so a later press falls back to where the last paste went.
        QCOMPARE(f.queue->queueTarget()->bundleID, std::optional(expected));
    }

    void noTargetTellsTheUserAndKeepsTheQueue() {
        QueueFixture f;
        // No target is needed to start a queue; the lack of one shows only at the first press.
        f.queue->startPasteQueue(textClips(2));
        f.queue->pasteNextInQueue();
        QVERIFY(f.dispatches.isEmpty());
        QCOMPARE(f.toasts, QStringList{PasteQueue::noTargetMessage});
        QVERIFY(!f.session().isDispatching());
        QCOMPARE(f.session().index(), 0);
    }

    // A second press while a paste is in flight does nothing; a failed paste keeps the clip and
    // the next press tries it again; a submitted one moves on.
    void dispatchAndFailureRule() {
        QueueFixture f;
        f.front(QStringLiteral("front"), 40);
        f.queue->startPasteQueue(textClips(2));
        f.queue->pasteNextInQueue();
        f.queue->pasteNextInQueue();
        QCOMPARE(f.dispatches.size(), 1);

        // Taking the entry out of the list first leaves it empty, so the size check after the next
        // press counts only the new dispatch.
        f.dispatches.takeFirst().completion(false);
        QCOMPARE(f.session().index(), 0);
        QCOMPARE(f.toasts, QStringList{PasteQueue::keptMessage});

        f.queue->pasteNextInQueue();
        QCOMPARE(f.dispatches.size(), 1);
        QCOMPARE(f.dispatches.first().item.text, QStringLiteral("clip 0"));
        f.dispatches.takeFirst().completion(true);
        QCOMPARE(f.session().index(), 1);

        f.queue->pasteNextInQueue();
        f.dispatches.takeFirst().completion(true);
        QVERIFY(f.session().isDone());
        // Still the one message from the failed attempt; successful pastes show none.
        QCOMPARE(f.toasts.size(), 1);
        // With every clip pasted there is nothing left to dispatch, and no message.
        f.queue->pasteNextInQueue();
        QVERIFY(f.dispatches.isEmpty());
        QCOMPARE(f.toasts.size(), 1);
    }

    // A paste still in flight when the queue ends or restarts completes harmlessly.
    void lateCompletionIsRefused_data() {
        QTest::addColumn<bool>("restart");
        QTest::newRow("ended") << false;
        QTest::newRow("restarted") << true;
    }

    void lateCompletionIsRefused() {
        QFETCH(bool, restart);
        QueueFixture f;
        f.front(QStringLiteral("front"), 40);
        f.queue->startPasteQueue(textClips(3));
        f.queue->pasteNextInQueue();
        const quint64 generation = PasteService::pasteGeneration();
        if (restart) {
            // Two clips replace three, so the count at the end shows which queue the session
            // holds.
            f.queue->startPasteQueue(textClips(2));
        } else {
            f.queue->endPasteQueue();
        }
        QVERIFY(PasteService::pasteGeneration() != generation);
        // Starting and ending have already logged hook calls. Clearing them leaves only what the
        // late completion might cause.
        f.calls.clear();
        // Reporting failure is the telling case: an accepted failure would show the kept message,
        // so an empty toast list proves the completion was refused.
        f.dispatches.takeFirst().completion(false);
        QCOMPARE(f.session().index(), 0);
        QVERIFY(!f.session().isDispatching());
        QVERIFY(f.toasts.isEmpty());
        QVERIFY(f.calls.isEmpty());
        QCOMPARE(f.session().count(), restart ? 2 : 0);
    }

    void completionAfterTheQueueIsGoneIsHarmless() {
        QueueFixture f;
        f.front(QStringLiteral("front"), 40);
        f.queue->startPasteQueue(textClips(1));
        f.queue->pasteNextInQueue();
        // Copied out so that it can be called after the queue and its session are destroyed; it
        // must notice that they are gone and not touch them.
        const auto completion = f.dispatches.first().completion;
        f.queue.reset();
        completion(true);
        QVERIFY(f.toasts.isEmpty());
    }

    // A file clip whose files cannot be reached is not pasted and the queue stays where it was;
    // the prompt runs with the bar kept from hiding.
    void unreachableFilesStopThePaste() {
        QueueFixture f;
        f.front(QStringLiteral("front"), 40);
        ClipItem file;
        file.type = ClipType::file;
        file.fileURLs = {QStringLiteral("file:///tmp/gone.txt")};
        f.filesUsable = false;
        f.queue->startPasteQueue({file, textClip(QStringLiteral("next"))});
        f.queue->pasteNextInQueue();
        QCOMPARE(f.filePrompts, 1);
        QVERIFY(f.suppressedDuringPrompt);
        QVERIFY(f.dispatches.isEmpty());
        QVERIFY(!f.session().isDispatching());
        QCOMPARE(f.session().index(), 0);
        // The suppression set for the prompt is lifted again even though the paste was given up.
        QVERIFY(!f.manualSuppression);

        // The refused press left no open dispatch, so the same clip can be tried again as soon as
        // its files are reachable.
        f.filesUsable = true;
        f.queue->pasteNextInQueue();
        QCOMPARE(f.dispatches.size(), 1);
    }

    // The queued clips' image files outlive their deletion from the history until the queue ends,
    // also when a new queue replaces it.
    void leaseLivesAsLongAsTheQueue_data() {
        QTest::addColumn<bool>("restart");
        QTest::newRow("end") << false;
        QTest::newRow("new queue") << true;
    }

    void leaseLivesAsLongAsTheQueue() {
        QFETCH(bool, restart);
        QueueFixture f;
        const std::optional<QString> name = f.store->storeImageData(pngOf());
        QVERIFY(name);
        ClipItem image;
        image.type = ClipType::image;
        image.imageFileName = name;
        const QString path = QDir(f.store->imagesDir()).filePath(*name);
        f.store->setHistory({image});
        f.queue->startPasteQueue({image});

        // The clip leaves the history and its file is asked to be deleted, yet the file stays
        // because the queue's lease still covers it.
        f.store->setHistory({});
        f.store->deleteImageFile(image);
        QVERIFY(QFile::exists(path));
        if (restart) {
            f.queue->startPasteQueue(textClips(1));
        } else {
            f.queue->endPasteQueue();
            QVERIFY(!f.queue->queueImageLease());
            QVERIFY(!f.queue->queueTarget());
            QVERIFY(f.calls.contains(QStringLiteral("orderOut")));
        }
        // Once the lease is released the postponed deletion takes place. In the restart case the
        // new queue holds only text, so nothing keeps the image any longer.
        QVERIFY(!QFile::exists(path));
    }

    void startFromTheSelectionInVisibleOrder() {
        QueueFixture f;
        const QList<ClipItem> clips = textClips(4);
        f.store->setHistory(clips);
        f.store->setSelectedID(clips.at(3).id);
        // Given as 3 then 1, while the queue is expected as 1 then 3: the order comes from the
        // history, not from the order of selection.
        f.store->setMultiSelectedIDs({clips.at(3).id, clips.at(1).id});
        f.queue->startSelectionPasteQueue();
        QCOMPARE(textsOf(f.session().items()), (QStringList{QStringLiteral("clip 1"), QStringLiteral("clip 3")}));
    }

    void hotkeyAction_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<int>("pasted");
        QTest::addColumn<bool>("barUp");
        QTest::addColumn<PasteQueue::HotkeyAction>("expected");
        using A = PasteQueue::HotkeyAction;
        QTest::newRow("no queue") << 0 << 0 << false << A::toggleBar;
        QTest::newRow("clips wait") << 2 << 1 << false << A::pasteNext;
        QTest::newRow("clips wait, bar up") << 2 << 1 << true << A::toggleBar;
        // A finished queue is ended whether or not the bar is up; the bar matters only while clips
        // still wait.
        QTest::newRow("all pasted") << 2 << 2 << false << A::endQueueThenToggleBar;
        QTest::newRow("all pasted, bar up") << 2 << 2 << true << A::endQueueThenToggleBar;
    }

    void hotkeyAction() {
        QFETCH(int, clips);
        QFETCH(int, pasted);
        QFETCH(bool, barUp);
        QFETCH(PasteQueue::HotkeyAction, expected);
        PasteQueueSession session;
        session.start(textClips(clips));
        for (int i = 0; i < pasted; ++i) {
            // Skipping stands for pasting here, since both move the index by one: two clips and
            // one skip leave one waiting, two skips finish the queue.
            session.skip();
        }
        QCOMPARE(PasteQueue::hotkeyAction(session, barUp), expected);
    }
};

QUILLFEN_TEST(PasteQueueTest)
#include "PasteQueueTest.moc"
