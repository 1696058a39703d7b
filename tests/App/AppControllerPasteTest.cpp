/*
 * Sends pastes, copies and a delete through the shared controller over a history of three clips,
 * alpha, beta and gamma. Before each test the history is replaced, the pasteboard gets
 * "elsewhere", and the bar is opened with alpha selected. The tests shape the selection in the
 * store, then press a key or call the controller, and compare the pasteboard text and the bar's
 * state. A paste that goes through closes the bar; a refused one and a delete leave it open.
 */
#include "App/AppController.h"
#include "Monitor/ClipCommands.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowController.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

// The controller's paste, copy and delete commands as the bar's clicks and keys reach them.
class AppControllerPasteTest : public QObject {
    Q_OBJECT
private:
    // Same order as the strip at the start of a test. The ids are looked up here because the
    // store's own order can change, as it does after a copy.
    QList<ClipItem> clips;

    static MemoryPasteboard& pasteboard() { return static_cast<MemoryPasteboard&>(*Platform::services().pasteboard); }
    static std::optional<QString> pasted() { return pasteboard().string(); }

    // A larger age means an older clip: age 1 gives 799999999 and age 3 gives 799999997. The fixed
    // base keeps the order independent of the clock.
    static ClipItem textClip(const QString& text, double age) {
        ClipItem clip;
        clip.text = text;
        clip.createdAt = TimePoint{800000000.0 - age};
        return clip;
    }

    // One key press as the bar window receives it; true when the bar swallowed it.
    static bool pressInBar(int key, Qt::KeyboardModifiers modifiers = {}) {
        AppController& controller = AppController::shared();
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return controller.handleBarEvent(controller.barController()->window(), &event);
    }

private Q_SLOTS:
    void init() {
        clips = {textClip(QStringLiteral("alpha"), 1), textClip(QStringLiteral("beta"), 2),
                 textClip(QStringLiteral("gamma"), 3)};
        ClipboardStore& store = ClipboardStore::shared();
        store.setHistory(clips);
        pasteboard().copyFromElsewhere({{Pasteboard::plainTextType, "elsewhere"}});
        AppController::shared().showBar();
        // pressInBar() passes this window to the handler, so it has to exist before a key is sent.
        QVERIFY(AppController::shared().barController()->window());
        // Opening keeps the last session's anchor; Shift-clicks here extend from the first clip.
        store.replaceSelection({clips.at(0).id});
    }
    // Closes a bar left up by a failed check or by a test that ends with it open, so that the next
    // init() really opens it.
    void cleanup() {
        AppController& controller = AppController::shared();
        if (controller.isBarUp()) {
            controller.hideBar();
        }
    }

    void clickPastesTheClickedClipAlone() {
        AppController& controller = AppController::shared();
        // Selects alpha and beta, leaving gamma outside. The click on gamma must then paste
        // neither of the selected two.
        ClipboardStore::shared().extendSelection(clips.at(1).id);
        QCOMPARE(ClipboardStore::shared().multiSelectedIDs().size(), 2);

        controller.pasteClip(clips.at(2).id);
        QCOMPARE(pasted(), std::optional<QString>(QStringLiteral("gamma")));
        QVERIFY(!controller.isBarUp());
    }

    void returnPastesTheSelection_data() {
        QTest::addColumn<int>("extendTo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the selected clip") << 0 << "alpha";
        QTest::newRow("a multi-selection joined in strip order") << 2 << "alpha\nbeta\ngamma";
    }
    void returnPastesTheSelection() {
        QFETCH(int, extendTo);
        QFETCH(QString, expected);
        // The range runs from alpha, the anchor set in init(), to the given index: 0 leaves alpha
        // alone, 2 takes in all three.
        ClipboardStore::shared().extendSelection(clips.at(extendTo).id);
        QVERIFY(pressInBar(Qt::Key_Return));
        QCOMPARE(pasted(), std::optional(expected));
        QVERIFY(!AppController::shared().isBarUp());
    }

    // The digit names a place in the strip, counted from 1, so Ctrl+2 pastes beta although alpha
    // is the selected clip.
    void quickPasteAndCopyThroughTheKeys() {
        QVERIFY(pressInBar(Qt::Key_2, Qt::ControlModifier));
        QCOMPARE(pasted(), std::optional<QString>(QStringLiteral("beta")));

        AppController::shared().showBar();
        // Gamma is the last of the three, two steps from the first clip.
        ClipboardStore::shared().moveSelection(2);
        QVERIFY(pressInBar(Qt::Key_C, Qt::ControlModifier));
        QCOMPARE(pasted(), std::optional<QString>(QStringLiteral("gamma")));
        // A copy promotes the clip to the front of the history.
        QCOMPARE(ClipboardStore::shared().history().first().id, clips.at(2).id);
    }

    // The order of the ids decides, not the strip: indexes 2 and 0 give gamma before alpha,
    // whereas a pasted selection follows the strip.
    void pasteItemsKeepsTheGivenOrder() {
        AppController& controller = AppController::shared();
        controller.pasteItems({clips.at(2).id, clips.at(0).id});
        QCOMPARE(pasted(), std::optional<QString>(QStringLiteral("gamma\nalpha")));

        // A clip deleted since the request would silently shorten the text: nothing is pasted.
        pasteboard().copyFromElsewhere({{Pasteboard::plainTextType, "elsewhere"}});
        controller.showBar();
        // The fresh id matches no clip in the history. Beta does exist, yet it is not pasted by
        // itself, and the bar stays up.
        controller.pasteItems({clips.at(1).id, QUuid::createUuid()});
        QCOMPARE(pasted(), std::optional<QString>(QStringLiteral("elsewhere")));
        QVERIFY(controller.isBarUp());
    }

    void deleteKeyDeletesTheSelectedVisibleClips() {
        ClipboardStore& store = ClipboardStore::shared();
        store.extendSelection(clips.at(1).id);
        int questions = 0;
        // Answers yes in place of a dialog and counts how often it is asked; the deletion goes
        // ahead on that answer.
        AppController::shared().clipCommands().setConfirmDelete([&](const ClipCommands::DeleteConfirmation&) {
            ++questions;
            return true;
        });
        QVERIFY(pressInBar(Qt::Key_Delete));
        // Two clips: the user is asked first.
        QCOMPARE(questions, 1);
        // Alpha and beta were selected, so only gamma is left.
        QCOMPARE(store.history().size(), 1);
        QCOMPARE(store.history().first().id, clips.at(2).id);
        QVERIFY(AppController::shared().isBarUp());
        // Both clips went in one deletion, so a single undo brings the count from 1 back to 3.
        QVERIFY(store.undoLastDelete());
        QCOMPARE(store.history().size(), 3);
    }
};

QUILLFEN_TEST(AppControllerPasteTest)
#include "AppControllerPasteTest.moc"
