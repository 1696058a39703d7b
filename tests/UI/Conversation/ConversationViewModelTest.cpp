/*
 * Runs the view model as the window would, from question to consent sheet to HTTP request, and
 * checks what reached the server as well as what the user sees. init() builds the fixture and then
 * a window on it, and most tests go through that window's view model and session. The usual path
 * is askAndWaitForSheet(), a queued reply, approveSharing(), then a wait for a turn or an error.
 * Consent, models and server are new for each test, so the first question in each one meets the
 * sheet.
 */
#include "UI/Conversation/ConversationViewModel.h"
#include "AI/ConversationSession.h"
#include "Support/TestRegistry.h"
#include "UI/Conversation/AISharingConsentText.h"
#include "UI/Conversation/ConversationFixture.h"
#include "UI/Conversation/ConversationWindowController.h"
#include "UI/Conversation/DraftQuestionEditorBridge.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(AISharingScope)

namespace {

using Response = LoopbackHttpServer::Response;

// The exact text shown for a 429 reply, whose body here holds no message of its own.
const QString busyMessage = QStringLiteral("The service is busy or the quota is exhausted. Retry later.");

} // namespace

// The composer, the consent sheet's two ways out and the presets, over a real session that talks
// to the loopback server.
class ConversationViewModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ConversationFixture> fixture;
    // The window uses the fixture's shared stores, so it is declared after the fixture and goes
    // first.
    std::unique_ptr<ConversationWindowController> window;

    ConversationViewModel& view() { return window->viewModel(); }

    // The callback completes with true at once, so nothing in these tests waits on it or sees it
    // fail.
    void open(const ConversationDraft& draft = ConversationFixture::draft()) {
        window = std::make_unique<ConversationWindowController>(
            draft, [](auto, const QString&, auto completion) { completion(true); });
    }

    // Asks and waits for the consent sheet.
    bool askAndWaitForSheet(const QString& question) {
        // Goes through the same two calls as typing and pressing the button. Once a scope has been
        // agreed to, no sheet appears and this returns false after 5 seconds, so it suits only
        // questions that still need consent.
        view().setQuestion(question);
        view().sendOrStop();
        return QTest::qWaitFor([this] { return view().awaitingConsent(); }, 5000);
    }

    // Compares for equality with the total number of turns, not the number added: after one
    // answered question, the next wait is for 2.
    bool waitForTurns(int count) {
        return QTest::qWaitFor([this, count] { return window->session().turns().size() == count; }, 10000);
    }

private Q_SLOTS:
    void init() {
        fixture = std::make_unique<ConversationFixture>();
        open();
    }

    void cleanup() {
        window.reset();
        fixture.reset();
    }

    void nothingLeavesBeforeTheUserAgrees() {
        QVERIFY(askAndWaitForSheet(QStringLiteral("What is this?")));
        const QVariantMap sheet = view().sharingRequestView();
        QCOMPARE(sheet.value(QStringLiteral("model")).toString(), QStringLiteral("local-model"));
        QVERIFY(sheet.value(QStringLiteral("endpoint")).toString().endsWith(QLatin1String("/v1/chat/completions")));
        // A request sent too early would arrive through the event loop, so the loop runs for a
        // while before the count is taken. The same pause follows the cancel below.
        QTest::qWait(100);
        QCOMPARE(fixture->server->requests.size(), 0);

        // Cancelling closes the sheet but keeps the question, and it records no consent: asking
        // again below brings the sheet back.
        view().cancelSharing();
        QVERIFY(!view().awaitingConsent());
        QCOMPARE(view().question(), QStringLiteral("What is this?"));
        QTest::qWait(100);
        QCOMPARE(fixture->server->requests.size(), 0);

        QVERIFY(askAndWaitForSheet(QStringLiteral("  What is this?\n")));
        // Queued before approving, because approval is what sends the request.
        fixture->answer(QStringLiteral("A note."));
        view().approveSharing();
        QVERIFY(waitForTurns(1));
        QCOMPARE(fixture->server->requests.size(), 1);
        QVERIFY(fixture->server->requests.first().body.contains("the clip's text"));
        QCOMPARE(window->session().turns().first().answer, QStringLiteral("A note."));
        // The editor still held the question sent, surrounding spaces aside: it is emptied.
        QCOMPARE(view().question(), QString());

        // Agreed once: the next question within the same scope goes without the sheet.
        fixture->answer(QStringLiteral("Again."));
        // The reply is already queued here, since without a sheet sendOrStop() sends straight
        // away.
        view().setQuestion(QStringLiteral("And now?"));
        view().sendOrStop();
        QVERIFY(waitForTurns(2));
        QVERIFY(!view().awaitingConsent());
        QCOMPARE(fixture->server->requests.size(), 2);
    }

    void textWrittenWhileWaitingStays() {
        QVERIFY(askAndWaitForSheet(QStringLiteral("First")));
        fixture->answer(QStringLiteral("One."));
        // Stands in for a user who edits while the answer is on its way. The signal also fires
        // when sending ends, so isSending() picks out the start; connecting before the approval
        // makes sure the start isn't missed.
        connect(&view(), &ConversationViewModel::sendingChanged, this, [this] {
            if (view().isSending()) {
                view().choosePreset(2);
            }
        });
        view().approveSharing();
        QVERIFY(waitForTurns(1));
        // The editor is emptied only if it still holds the question that was sent. "First" went
        // out, but the preset has replaced it, so the preset stays.
        QCOMPARE(view().question(), QStringLiteral("Summarize these materials, listing key findings and next steps."));
    }

    void approvingAnOutdatedRequestSendsNothing() {
        QVERIFY(askAndWaitForSheet(QStringLiteral("Late?")));
        // Copied while the request is still there, because the cancel makes it outdated and the
        // scope is needed afterwards to ask the consent store.
        const AISharingScope scope = view().sharingRequest()->scope;
        window->session().cancel();
        view().approveSharing();
        QVERIFY(!view().awaitingConsent());
        QTest::qWait(200);
        // An outdated approval must not count as consent either, or the next question in this
        // scope would go out without a sheet.
        QVERIFY(!AISharingConsentStore::shared().isAllowed(scope));
        QCOMPARE(fixture->server->requests.size(), 0);
        QCOMPARE(view().question(), QStringLiteral("Late?"));
    }

    void busyServiceKeepsTheQuestion() {
        fixture->server->enqueue(Response::json(429, "{}"));
        QVERIFY(askAndWaitForSheet(QStringLiteral("Busy?")));
        view().approveSharing();
        QVERIFY(QTest::qWaitFor([this] { return !view().errorMessage().isEmpty(); }, 10000));
        QCOMPARE(view().errorMessage(), busyMessage);
        // A failed request adds no turn, so the transcript stays hidden and the question is kept
        // for another try.
        QCOMPARE(view().question(), QStringLiteral("Busy?"));
        QVERIFY(!view().showsTranscript());
    }

    void stopDuringAStallDropsTheAnswer() {
        // The reply never finishes, which keeps the request in flight for as long as the test
        // needs to stop it.
        fixture->server->enqueue(Response::cutOff(Response::Ending::stall));
        QVERIFY(askAndWaitForSheet(QStringLiteral("Slow?")));
        view().approveSharing();
        // Both conditions matter: the server must have the request and the view must still be
        // sending, or the next sendOrStop() would ask again instead of stopping.
        QVERIFY(QTest::qWaitFor([this] { return fixture->server->requests.size() == 1 && view().isSending(); }, 10000));
        // While sending, the same button stops, so it has to stay enabled.
        QVERIFY(view().canPressSend());
        view().sendOrStop();
        QVERIFY(QTest::qWaitFor([this] { return !view().isSending(); }, 5000));
        // Stopping has to close the connection too, not just reset the view; otherwise the stalled
        // request would stay open on the server.
        QVERIFY(QTest::qWaitFor([this] { return fixture->server->openConnections() == 0; }, 5000));
        QCOMPARE(window->session().turns().size(), 0);
        // A stop by the user is not an error, and the unanswered question stays in the editor.
        QCOMPARE(view().errorMessage(), QString());
        QCOMPARE(view().question(), QStringLiteral("Slow?"));
    }

    void sendButton_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("modelEnabled");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("question") << "Why?" << true << true;
        QTest::newRow("blank question") << " \n\t " << true << false;
        QTest::newRow("no enabled model") << "Why?" << false << false;
    }
    void sendButton() {
        QFETCH(QString, question);
        QFETCH(bool, modelEnabled);
        QFETCH(bool, enabled);
        if (!modelEnabled) {
            // Replaces the whole library with an empty one, which removes the fixture's model.
            AIModelSettings::shared().commit(ModelLibrary{});
        }
        view().setQuestion(question);
        QCOMPARE(view().canPressSend(), enabled);
        QCOMPARE(view().modelConfigured(), modelEnabled);
        // Pressed even when the button is disabled: sendOrStop() has to refuse by itself, since it
        // can be called without the button. When enabled, the sheet must be up within the 100 ms.
        view().sendOrStop();
        QTest::qWait(100);
        QCOMPARE(view().awaitingConsent(), enabled);
    }

    void presetReplacesTheQuestion() {
        view().setQuestion(QStringLiteral("my own words"));
        // Presets count from zero, so this is the second of the four. Choosing one only fills the
        // editor; nothing is sent until the user asks.
        view().choosePreset(1);
        QCOMPARE(view().question(),
                 QStringLiteral("Translate these materials into Simplified Chinese, preserving technical terms."));
        QCOMPARE(view().presets().size(), 4);
        QVERIFY(!view().awaitingConsent());
    }

    void modelMenuListsEnabledModelsByIdentifier() {
        // Has the fixture model's name but its own id, so the titles can't tell the two apart and
        // only the id can. The library now holds three models, of which the menu lists the two
        // enabled ones.
        const SavedModel twin = fixture->addModel(QStringLiteral("local-model"));
        const SavedModel off = fixture->addModel(QStringLiteral("disabled-model"), false);
        QList<ConversationViewModel::ModelChoice> choices = view().modelChoices();
        QCOMPARE(choices.size(), 2);
        QCOMPARE(choices.at(0).title, choices.at(1).title);
        QVERIFY(choices.at(0).active && !choices.at(1).active);

        view().chooseModel(twin.id.toString());
        choices = view().modelChoices();
        QVERIFY(!choices.at(0).active && choices.at(1).active);
        QCOMPARE(AIModelSettings::shared().library().activeModel()->id, twin.id);

        // The id of a disabled model is ignored rather than made active, even though the library
        // knows it.
        view().chooseModel(off.id.toString());
        QCOMPARE(AIModelSettings::shared().library().activeModel()->id, twin.id);
    }

    void clipboardToggle_data() {
        QTest::addColumn<QVariant>("recorded");
        QTest::addColumn<bool>("barUp");
        QTest::addColumn<QString>("expected");
        // What was recorded at the press wins over the bar's present state: the bar was up when
        // pressed and is down by the time of the toggle, and showing it again would undo what the
        // user asked for.
        QTest::newRow("pressed while shown, hiding since") << QVariant(true) << false << "hide";
        QTest::newRow("pressed while hidden") << QVariant(false) << true << "show";
        // An invalid QVariant means no press was recorded, so the bar's present state decides.
        QTest::newRow("keyboard, bar up") << QVariant() << true << "hide";
        QTest::newRow("keyboard, bar hidden") << QVariant() << false << "show";
    }
    void clipboardToggle() {
        QFETCH(QVariant, recorded);
        QFETCH(bool, barUp);
        QFETCH(QString, expected);
        QStringList calls;
        ConversationViewModel::Hooks hooks;
        hooks.barUp = [barUp] { return barUp; };
        hooks.hideBar = [&calls] { calls << QStringLiteral("hide"); };
        hooks.showBar = [&calls] { calls << QStringLiteral("show"); };
        DraftQuestionEditorBridge bridge;
        // A view model of its own, because the hooks are passed in at construction. It borrows the
        // window's session and the shared stores, and the bridge is declared before it so as to
        // outlive it.
        ConversationViewModel model(ConversationFixture::draft(), window->session(), AISharingConsentStore::shared(),
                                    AIModelSettings::shared(), bridge, hooks);
        model.recordClipboardPress(recorded);
        model.toggleClipboard();
        // Exactly one call is expected, so a toggle that both hid and showed the bar would fail
        // too.
        QCOMPARE(calls, QStringList{expected});
        // The record is used once.
        QVERIFY(!model.clipboardPresentedOnMouseDown());
    }

    void consentLines_data() {
        QTest::addColumn<AISharingScope>("scope");
        QTest::addColumn<QStringList>("lines");
        const QString materials =
            QStringLiteral("Your question and selected materials, including titles and source app names.");
        // The last value is the limit on earlier turns. Left empty it means no fixed number, and
        // the line speaks of the context budget instead.
        QTest::newRow("text only") << AISharingScope{QStringLiteral("https://a/v1/chat/completions"), false, false, {}}
                                   << QStringList{materials,
                                                  QStringLiteral("Earlier questions and answers in this "
                                                                 "conversation, within the context budget.")};
        // Both flags are set, and each adds its own line between the materials and the history.
        // The order counts, as the lists are compared item by item.
        QTest::newRow("everything") << AISharingScope{QStringLiteral("https://a"), true, true, 3}
                                    << QStringList{materials, QStringLiteral("Selected images are included."),
                                                   QStringLiteral("Your custom response instructions are included."),
                                                   QStringLiteral("Up to 3 earlier questions and answers.")};
        // Zero is not the same as empty: it says outright that no history is sent.
        QTest::newRow("no history") << AISharingScope{QStringLiteral("https://a"), false, false, 0}
                                    << QStringList{materials, QStringLiteral("No earlier questions or answers.")};
    }
    void consentLines() {
        QFETCH(AISharingScope, scope);
        QFETCH(QStringList, lines);
        QCOMPARE(AISharingConsentText::sharedLines(scope), lines);
    }
};

QUILLFEN_TEST(ConversationViewModelTest)
#include "ConversationViewModelTest.moc"
