/*
 * Checks a conversation window from the outside: its size and controls, the way an answer's copy,
 * save and paste requests reach the owner, and what closing does, plus the mouse capture under the
 * clipboard toggle. A request runs from the view model through the controller to the hook, which
 * just stores it. The test then runs the stored completion to play success or failure, and looks
 * at the pending and saved IDs and at the window's visibility. Fixture and controller are built
 * anew around each window test, while the Owner lives on and has its record emptied instead.
 */
#include "UI/Conversation/ConversationWindowController.h"
#include "AI/ConversationSession.h"
#include "Support/TestRegistry.h"
#include "UI/Conversation/ClipboardToggleMouseCapture.h"
#include "UI/Conversation/ConversationFixture.h"
#include "UI/Conversation/DraftQuestionEditorBridge.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// The owner's side of the answer actions: every call recorded, completed when the test says so.
struct Owner {
    // One request as the hook received it. The completion is kept without being run, so the action
    // stays in progress for as long as the test wants.
    struct Call {
        ConversationResultAction action;
        QString answer;
        std::function<void(bool)> completion;
    };
    QList<Call> calls;

    // The returned function holds this Owner's address, so the Owner must neither move nor go away
    // while a controller built with the hook is alive.
    ConversationWindowController::ResultAction hook() {
        return [this](ConversationResultAction action, const QString& answer, std::function<void(bool)> completion) {
            calls.append({action, answer, std::move(completion)});
        };
    }
};

} // namespace

// One conversation window: its size, its answer actions through the owner, and its closing.
class ConversationWindowControllerTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ConversationFixture> fixture;
    // Declared before the window, so it is destroyed after it. The window's hook points here.
    Owner owner;
    std::unique_ptr<ConversationWindowController> window;

    // A window whose conversation has one answered turn.
    QString answered(const QString& answer) {
        fixture->answer(answer);
        // Consent for the fixture's configuration is recorded before the question is sent. The
        // dereference relies on make giving a scope for that configuration.
        AISharingConsentStore::shared().approve(*AISharingScope::make(fixture->model.configuration, false));
        window->viewModel().setQuestion(QStringLiteral("Question"));
        window->viewModel().sendOrStop();
        // Waits up to ten seconds for the turn. On a timeout the helper returns an empty string,
        // which a caller can check, because a failed QVERIFY in here could not end the calling
        // test.
        if (!QTest::qWaitFor([this] { return window->session().turns().size() == 1; }, 10000)) {
            return {};
        }
        // The spelling without braces is the one the tests pass to perform and look up among the
        // pending and saved IDs.
        return window->session().turns().first().id.toString(QUuid::WithoutBraces);
    }

    // Null while the controller has no window, so callers check the pointer before using it.
    QQuickItem* item(const QString& name) const {
        return window->window() ? findItem(window->window()->contentItem(), name) : nullptr;
    }

private Q_SLOTS:
    // The fixture is made before the controller and the calls are emptied, since the Owner is
    // shared by the tests and may still hold requests from a test that stopped early.
    void init() {
        fixture = std::make_unique<ConversationFixture>();
        owner.calls.clear();
        window = std::make_unique<ConversationWindowController>(ConversationFixture::draft(), owner.hook());
    }

    // Qt Test runs this after a failed test too. The window goes first, the reverse of init, so it
    // does not outlive its fixture.
    void cleanup() {
        window.reset();
        fixture.reset();
    }

    void opensAtItsSizeWithItsControls() {
        QQuickWindow* shown = window->window();
        QVERIFY(shown);
        QCOMPARE(shown->title(), QStringLiteral("Quillfen · New Conversation"));
        QCOMPARE(shown->size(), QSize(1100, 720));
        QCOMPARE(shown->minimumSize(), QSize(880, 540));
        for (const char* name : {"questionEditor", "sendButton", "modelMenu", "clipboardToggle"}) {
            QVERIFY2(item(QString::fromLatin1(name)), name);
        }
    }

    void editorTakesTheKeyboardOnceWhenTheWindowIsActive() {
        window->present();
        // Keyboard focus reaches an item only in an active window, so the activation is awaited
        // before the editor's focus is.
        QVERIFY(QTest::qWaitForWindowActive(window->window()));
        QQuickItem* editor = item(QStringLiteral("questionEditor"));
        QVERIFY(editor);
        QVERIFY(QTest::qWaitFor([editor] { return editor->hasActiveFocus(); }, 3000));
        // The one-time request for focus must be used up by now, not left over for a later
        // activation.
        QVERIFY(!window->editorBridge().initialFocusPending());
        QVERIFY(QTest::qWaitFor([this] { return window->viewModel().inputFocused(); }, 3000));
    }

    void answerActionsRunOneAtATime() {
        const QString id = answered(QStringLiteral("  The answer.\n"));
        QVERIFY(!id.isEmpty());
        ConversationViewModel& view = window->viewModel();

        view.perform(int(ConversationResultAction::save), id);
        QCOMPARE(owner.calls.size(), 1);
        // Blanks and line feed reach the owner untouched: the blank check must not trim what is
        // handed on.
        QCOMPARE(owner.calls.first().answer, QStringLiteral("  The answer.\n"));
        QVERIFY(view.pendingAnswerIDs().contains(id));
        // The answer's row waits; a second click still arriving is refused before the owner.
        view.perform(int(ConversationResultAction::copy), id);
        QCOMPARE(owner.calls.size(), 1);
        // Another answer action of the same window while one runs: refused at once.
        bool refused = true;
        // Goes straight to the controller, past the view model, so the row's pending mark plays no
        // part in this refusal.
        window->performResultAction(ConversationResultAction::copy, QStringLiteral("x"),
                                    [&refused](bool ok) { refused = !ok; });
        QVERIFY(refused);

        // Success moves the ID from pending to saved. Taking the call out of the list also brings
        // the record back to zero for the counts below.
        owner.calls.takeFirst().completion(true);
        QVERIFY(view.savedAnswerIDs().contains(id));
        QVERIFY(view.pendingAnswerIDs().isEmpty());
        // Saving an answer that is already saved does not get as far as the owner.
        view.perform(int(ConversationResultAction::save), id);
        QCOMPARE(owner.calls.size(), 0);
        // Copy after save still runs, and the saved mark stays.
        view.perform(int(ConversationResultAction::copy), id);
        QCOMPARE(owner.calls.size(), 1);
        owner.calls.takeFirst().completion(false);
        QVERIFY(view.savedAnswerIDs().contains(id));
    }

    void blankAnswersAreRefusedWithoutTheOwner() {
        // Starts as true, so the check below passes only if the completion was really called with
        // false.
        bool result = true;
        window->performResultAction(ConversationResultAction::save, QStringLiteral(" \n "),
                                    [&result](bool ok) { result = ok; });
        QVERIFY(!result);
        QVERIFY(owner.calls.isEmpty());
    }

    void pasteBackHidesTheWindowAndAFailureBringsItBack() {
        const QString id = answered(QStringLiteral("Paste me"));
        window->present();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        window->viewModel().perform(int(ConversationResultAction::paste), id);
        QCOMPARE(owner.calls.size(), 1);
        // The window hides when the request goes out, while the owner has not completed it yet.
        QVERIFY(!window->window()->isVisible());
        owner.calls.takeFirst().completion(false);
        QVERIFY(window->window()->isVisible());
        // A failure clears the pending mark as well, which lets the same answer be pasted again
        // below.
        QVERIFY(window->viewModel().pendingAnswerIDs().isEmpty());

        // A success leaves it hidden, not closed.
        window->viewModel().perform(int(ConversationResultAction::paste), id);
        owner.calls.takeFirst().completion(true);
        QVERIFY(!window->window()->isVisible());
        QVERIFY(!window->isClosed());

        // Copy and save leave the window where it is.
        window->present();
        window->viewModel().perform(int(ConversationResultAction::copy), id);
        QVERIFY(window->window()->isVisible());
        owner.calls.takeFirst().completion(true);
    }

    void closingCancelsAndTellsTheOwnerOnce() {
        const QString id = answered(QStringLiteral("Bye"));
        window->present();
        // Left uncompleted on purpose, so that the window closes while an action is still running.
        window->viewModel().perform(int(ConversationResultAction::paste), id);
        int told = 0;
        window->onClose = [&told] { ++told; };
        // Created after the turn has been answered, so the one change it counts comes from
        // closing, which cancels the request generation.
        QSignalSpy generation(&window->session(), &ConversationSession::requestGenerationChanged);
        window->window()->close();
        // The second close must neither tell the owner nor cancel again.
        window->window()->close();
        QCOMPARE(told, 1);
        QCOMPARE(generation.size(), 1);
        QVERIFY(window->isClosed());
        // A paste back that fails after closing does not bring the window back.
        owner.calls.takeFirst().completion(false);
        QVERIFY(!window->window()->isVisible());
        bool result = true;
        window->performResultAction(ConversationResultAction::copy, QStringLiteral("x"),
                                    [&result](bool ok) { result = ok; });
        QVERIFY(!result);
    }

    void answersShowAsPlainText() {
        const QString html = QStringLiteral("<b>bold</b> <img src=\"http://127.0.0.1:9/x.png\">");
        QVERIFY(!answered(html).isEmpty());
        window->present();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QQuickItem* answer = item(QStringLiteral("answer"));
        QVERIFY(answer);
        QCOMPARE(answer->property("text").toString(), html);
        // The text property gives back its source whatever the format is, so this check is the one
        // that shows the tags are drawn as letters and the image is not loaded.
        QCOMPARE(answer->property("textFormat").toInt(), int(Qt::PlainText));
    }
};

// The capture under the clipboard toggle: reports for left presses and key presses the program's
// windows receive, consumes nothing, and stops with the item out of its window.
class ClipboardToggleMouseCaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The callback is static and refers to a local variable of the test. It is replaced here so
    // that it cannot be called after that variable is gone, even if the test stopped early.
    void cleanup() { ClipboardToggleMouseCapture::setBarPresence({}); }

    void reportsOnlyPressesOnItself() {
        bool barShown = true;
        ClipboardToggleMouseCapture::setBarPresence([&barShown] { return barShown; });
        QQuickWindow window;
        QQuickWindow other;
        window.resize(200, 200);
        other.resize(200, 200);
        auto* capture = new ClipboardToggleMouseCapture(window.contentItem());
        capture->setPosition(QPointF(10, 10));
        capture->setSize(QSizeF(32, 32));
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy reports(capture, &ClipboardToggleMouseCapture::captured);

        // The item covers 10 to 42 on both axes, so the points 20 and 21 lie on it and 100 does
        // not. Its two left presses report the bar's state at that moment, true and then false.
        // The press beside it, the one in the other window and the key press report an invalid
        // value, and the right press reports nothing, which makes five reports from six events.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 20));
        barShown = false;
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(21, 21));
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mousePress(&window, Qt::RightButton, {}, QPoint(20, 20));
        QTest::keyPress(&window, Qt::Key_Space);
        QCOMPARE(reports.size(), 5);
        QCOMPARE(reports.at(0).first(), QVariant(true));
        QCOMPARE(reports.at(1).first(), QVariant(false));
        for (int i = 2; i < 5; ++i) {
            QVERIFY2(!reports.at(i).first().isValid(), qPrintable(QString::number(i)));
        }

        // Out of its window the item stops monitoring, so a press where the first one was reported
        // adds nothing.
        capture->setParentItem(nullptr);
        QVERIFY(!capture->isMonitoring());
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(reports.size(), 5);
        delete capture;
    }
};

// Both classes carry Q_OBJECT inside a source file, so the generated moc code has to be included
// after them.
QUILLFEN_TEST(ConversationWindowControllerTest)
QUILLFEN_TEST(ClipboardToggleMouseCaptureTest)
#include "ConversationWindowControllerTest.moc"
