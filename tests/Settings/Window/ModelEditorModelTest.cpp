/*
 * Drives the editor through its public calls and checks four things after them: the form state,
 * the keyring, the library and the requests the loopback server received. Each test gets its own
 * fixture and opens an editor on it, either as a new model or as one already kept. Tests and saves
 * may finish after the call returns, so results are awaited before they are compared. The common
 * rule is that a passing test or a plain save stores the model and closes the sheet, while a
 * refusal leaves the stores untouched and shows a message.
 */
#include "Settings/Window/ModelEditorModel.h"
#include "Language/Localization.h"
#include "Settings/Window/ModelEditorFixture.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Number fields are addressed by their English label, both when setting a text and when reading
// the map of texts, so this must match the label exactly.
const QString budgetField = QStringLiteral("Thinking budget (tokens)");

} // namespace

// The model editor without a window: its form rules, saving, and the connection test against a
// service on the loopback interface.
class ModelEditorModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ModelEditorFixture> f;

    // The editor is handed the fixture's own settings object, so it must be gone before the
    // fixture is replaced.
    std::unique_ptr<ModelEditorModel> editor(const SavedModel& model, bool isNew = true) {
        return std::make_unique<ModelEditorModel>(*f->settings, model, isNew, false);
    }

    // Runs a test to its end; true when the sheet closed after it.
    static bool runTest(ModelEditorModel& editor) {
        // The spy is attached before the test starts, so a dismissal is counted however early it
        // is signalled.
        QSignalSpy dismissed(&editor, &ModelEditorModel::dismissed);
        editor.test();
        // Past the shortest time-out a model can have, with room for a loaded machine.
        if (!QTest::qWaitFor([&editor] { return !editor.testing(); }, 60000)) {
            // A run that is still going after the wait is reported as not closed, the same as a
            // failed test.
            return false;
        }
        // Exactly one signal is required; a sheet that announced its closing twice would fail here
        // too.
        return dismissed.size() == 1;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the requests,
    // keys or models of the one before.
    void init() { f = std::make_unique<ModelEditorFixture>(); }

    // The first three columns are input; control, field and effort are what the form should show
    // for them.
    void thinkingControlsFollowModeAndProvider_data() {
        QTest::addColumn<ModelProvider>("provider");
        QTest::addColumn<ThinkingMode>("thinking");
        QTest::addColumn<bool>("budgetMode");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("field");
        QTest::addColumn<bool>("effort");
        QTest::newRow("budget provider, on, budget")
            << ModelProvider::qwen << ThinkingMode::enabled << true << true << true << false;
        QTest::newRow("budget provider, on, effort")
            << ModelProvider::openRouter << ThinkingMode::enabled << false << true << false << true;
        // The model carries a budget, yet this provider gets neither the budget switch nor its
        // field, so effort is the one setting left to show.
        QTest::newRow("no budget support: effort whatever the mode")
            << ModelProvider::ollama << ThinkingMode::enabled << true << false << false << true;
        QTest::newRow("service default shows neither")
            << ModelProvider::qwen << ThinkingMode::serviceDefault << true << false << false << false;
        QTest::newRow("off shows neither")
            << ModelProvider::qwen << ThinkingMode::disabled << false << false << false << false;
    }
    void thinkingControlsFollowModeAndProvider() {
        QFETCH(ModelProvider, provider);
        QFETCH(ThinkingMode, thinking);
        QFETCH(bool, budgetMode);
        SavedModel model = f->model(QStringLiteral("m"));
        model.configuration.provider = provider;
        model.configuration.thinking = thinking;
        // Budget mode is not set by a call here: the editor derives it on opening from whether the
        // model has a budget.
        if (budgetMode) {
            model.configuration.thinkingBudget = 4096;
        }
        const auto e = editor(model);
        QCOMPARE(e->budgetMode(), budgetMode);
        QTEST(e->showsBudgetControl(), "control");
        QTEST(e->showsBudgetField(), "field");
        QTEST(e->showsEffort(), "effort");
        // Sampling options are closed just when thinking is explicitly on. The service default
        // leaves them open, whatever the provider.
        QCOMPARE(e->samplingEnabled(), thinking != ThinkingMode::enabled);
    }

    void budgetModeAndProviderKeepTheBudgetConsistent() {
        SavedModel model = f->model(QStringLiteral("m"));
        model.configuration.provider = ModelProvider::qwen;
        model.configuration.thinking = ThinkingMode::enabled;
        model.configuration.reasoningEffort = ReasoningEffort::high;
        const auto e = editor(model);
        // Turning budget mode on fills in 2048 and puts the effort, high until now, back to the
        // service default, so the two settings are not both in force.
        e->setBudgetMode(true);
        QCOMPARE(e->configuration().thinkingBudget, std::optional<qint64>(2048));
        QCOMPARE(e->configuration().reasoningEffort, ReasoningEffort::serviceDefault);
        QCOMPARE(e->numberTexts().value(budgetField).toString(), QStringLiteral("2048"));

        // A valid text reaches the configuration at once, without a separate confirming step.
        e->setNumberText(budgetField, QStringLiteral("8192"));
        QCOMPARE(e->configuration().thinkingBudget, std::optional<qint64>(8192));
        // Switching back and forth starts from 2048 again.
        e->setBudgetMode(false);
        QCOMPARE(e->configuration().thinkingBudget, std::nullopt);
        e->setBudgetMode(true);
        QCOMPARE(e->configuration().thinkingBudget, std::optional<qint64>(2048));

        // Used here to put a message on the sheet, so that the provider change below has one to
        // clear.
        e->removeKey();
        QVERIFY(!e->status().isEmpty());
        // A dialect without budgets drops it, and the message with it; the address stays.
        e->setProviderIndex(int(ModelOptions::allProviders().indexOf(ModelProvider::deepSeek)));
        QCOMPARE(e->configuration().thinkingBudget, std::nullopt);
        QVERIFY(!e->budgetMode());
        QCOMPARE(e->status(), QString());
        QCOMPARE(e->configuration().baseURL, f->baseURL());
        // The field's text follows the dropped value; a leftover 8192 or 2048 would show a budget
        // that the configuration no longer has.
        QCOMPARE(e->numberTexts().value(budgetField).toString(), QString());
    }

    // Each option is given a value other than its default, so that one missed by the reset shows
    // up in the comparison.
    void resetKeepsTheConnectionAndTheTypedKey() {
        SavedModel model = f->model(QStringLiteral("full"));
        ModelConfiguration& c = model.configuration;
        c.provider = ModelProvider::openRouter;
        c.supportsImages = true;
        c.thinking = ThinkingMode::enabled;
        c.thinkingBudget = 1024;
        c.maxOutputTokens = 100;
        c.contextTokens = 8192;
        c.historyTurns = 3;
        c.temperature = 0.5;
        c.topP = 0.9;
        c.presencePenalty = 1;
        c.frequencyPenalty = 1;
        c.seed = 7;
        c.stopSequences = QStringLiteral("END");
        c.systemPrompt = QStringLiteral("Be brief.");
        c.timeoutSeconds = 60;
        const auto e = editor(model, false);
        e->setTypedKey(QStringLiteral("sk-typed"));
        // Text that is no number blocks saving. The reset has to drop this mark along with the
        // values, or the form would stay blocked with nothing visibly wrong.
        e->setNumberText(QStringLiteral("Top P"), QStringLiteral("x"));
        QVERIFY(!e->canSave());

        e->resetOptions();
        // Starts from a default configuration and carries over just the address, model name, image
        // support and provider. An option added to the configuration is therefore expected to be
        // reset unless it is listed here.
        ModelConfiguration expected;
        expected.baseURL = c.baseURL;
        expected.model = c.model;
        expected.supportsImages = true;
        expected.provider = ModelProvider::openRouter;
        QCOMPARE(e->configuration(), expected);
        QVERIFY(!e->budgetMode());
        QVERIFY(e->canSave());
        QCOMPARE(e->typedKey(), QStringLiteral("sk-typed"));
        const QVariantMap texts = e->numberTexts();
        // Walks over whatever fields the editor reports, and names the one whose text was left
        // behind.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QVERIFY2(it.value().toString().isEmpty(), qPrintable(it.key()));
        }
    }

    // The result has three meanings: a text is the key to store, a present but empty text deletes
    // the saved key, and no value leaves it alone. Typed text is trimmed first, so blanks and line
    // breaks count as nothing typed.
    void keyArgument_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("typed, trimmed") << " sk-1 \n" << false << std::optional<QString>(QStringLiteral("sk-1"));
        QTest::newRow("typed wins over removal") << "sk-2" << true << std::optional<QString>(QStringLiteral("sk-2"));
        QTest::newRow("blank with removal deletes") << "  " << true << std::optional<QString>(QString());
        QTest::newRow("blank keeps the saved key") << "\n" << false << std::optional<QString>();
    }
    void keyArgument() {
        QFETCH(QString, typed);
        QFETCH(bool, remove);
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QTEST((ModelCredentialDraft{typed, remove}.keyArgument()), "key");
    }

    void invalidNumbersBlockBothWaysOfSaving() {
        const auto e = editor(f->model(QStringLiteral("m")));
        e->setNumberText(QStringLiteral("Seed"), QStringLiteral("1.5"));
        QVERIFY(!e->canSave());
        e->test();
        e->save();
        // Nothing signals that a request was not sent, so the event loop runs for a moment to let
        // a stray one arrive before the counts are compared.
        QTest::qWait(100);
        QCOMPARE(f->server.requests.size(), 0);
        QVERIFY(f->settings->library().models.isEmpty());
        // An empty field is valid and means no value, so clearing it is enough to unblock the
        // form.
        e->setNumberText(QStringLiteral("Seed"), QString());
        QVERIFY(e->canSave());
    }

    // The key is trimmed before it is used, so the request header and the keyring entry both hold
    // the same clean text.
    void aPassingTestSavesTheModelAndTheTrimmedKey() {
        const SavedModel model = f->model(QStringLiteral("tested"));
        const auto e = editor(model);
        e->setTypedKey(QStringLiteral(" sk-t1 \n"));
        f->answer();
        QVERIFY(runTest(*e));
        QCOMPARE(f->server.requests.size(), 1);
        QCOMPARE(f->server.requests.first().header("Authorization"), QByteArray("Bearer sk-t1"));
        QCOMPARE(f->secrets->items.value({ModelEditorFixture::service, f->account()}), QStringLiteral("sk-t1"));
        // Compares whole models, so the id and the enabled flag must survive the save as well as
        // the configuration.
        QCOMPARE(f->settings->library().models, QList<SavedModel>{model});
        // Once the key is stored, the form no longer holds a copy of it.
        QCOMPARE(e->typedKey(), QString());
    }

    // A status of 0 means that no reply with a status is queued. The requests column counts what
    // reaches the loopback server, which is how a refusal before sending is told from a failure
    // after it.
    void aFailingTestKeepsTheSheetAndTheKeyring_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("dripping");
        // A refused connection and a time-out end in the same message, so two rows share it.
        const QString connectionFailed =
            QStringLiteral("Connection failed. Check the service address and network, then retry.");
        QTest::newRow("rejected key") << "" << 401 << englishMessage(ModelError::unauthorized) << 1 << false;
        // Plain http is accepted for the loopback address but not for another host. The model is
        // refused as a wrong configuration rather than as a failed connection.
        QTest::newRow("plain http off this machine")
            << "http://example.com/v1" << 0 << englishMessage(ModelError::invalidConfiguration) << 0 << false;
        QTest::newRow("nothing listening") << "http://127.0.0.1:9/v1" << 0 << connectionFailed << 0 << false;
        // Its head a byte a second, for an hour: the test ends by the model's own time-out.
        QTest::newRow("a service dripping its head") << "" << 0 << connectionFailed << 1 << true;
    }
    void aFailingTestKeepsTheSheetAndTheKeyring() {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(bool, dripping);
        const auto e = editor(f->model(QStringLiteral("m"), address));
        e->setTypedKey(QStringLiteral("sk-wrong"));
        if (status) {
            f->answer(status);
        }
        if (dripping) {
            // The shortest time-out lets this row end within the wait in runTest, long before the
            // head is complete.
            e->setTimeoutSeconds(ModelEditorModel::minimumTimeout);
            f->server.enqueue(
                LoopbackHttpServer::Response::drip("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(3600, 'x'), 1000));
        }
        QVERIFY(!runTest(*e));
        QTEST(e->status(), "message");
        // The connection must be closed too, not just given up by the editor; a request left open
        // would keep this count above zero.
        QVERIFY(QTest::qWaitFor([this] { return f->server.openConnections() == 0; }, 5000));
        QCOMPARE(f->server.requests.size(), requests);
        QVERIFY(f->secrets->items.isEmpty());
        QVERIFY(f->settings->library().models.isEmpty());
        // The rejected key stays in the form, so it can be corrected instead of typed again.
        QCOMPARE(e->typedKey(), QStringLiteral("sk-wrong"));
        // Any edit clears the message.
        e->setModelName(QStringLiteral("m2"));
        QCOMPARE(e->status(), QString());
    }

    // With nothing typed, the key is looked up by the model's address. The editor's model is new
    // and has no key of its own, yet its request carries the one filed by hand for that address.
    void aBlankKeyTestsWithTheSavedOneAndKeepsIt() {
        const SavedModel saved = f->model(QStringLiteral("saved"));
        f->keep({saved});
        f->secrets->items.insert({ModelEditorFixture::service, f->account()}, QStringLiteral("sk-saved"));
        // Another model at the same address shares the key.
        const auto e = editor(f->model(QStringLiteral("sibling")));
        f->answer();
        QVERIFY(runTest(*e));
        QCOMPARE(f->server.requests.last().header("Authorization"), QByteArray("Bearer sk-saved"));
        QCOMPARE(f->secrets->items.value({ModelEditorFixture::service, f->account()}), QStringLiteral("sk-saved"));
        // The sibling is added beside the saved model, since they differ in id although they share
        // address and key.
        QCOMPARE(f->settings->library().models.size(), 2);
    }

    // Only a model that was saved before has a key to keep; a new one asks for its key.
    void theKeyPromptOffersToKeepOnlyAKeptModelsKey() {
        const SavedModel saved = f->model(QStringLiteral("saved"));
        f->keep({saved});
        // No key is in the store in this test, so the prompt depends on whether the model is new
        // and not on a keyring lookup.
        QCOMPARE(editor(f->model(QStringLiteral("new")))->keyPrompt(), QStringLiteral("Paste your API key"));
        QCOMPARE(editor(saved, false)->keyPrompt(), QStringLiteral("Leave blank to keep the saved key"));
    }

    void removingTheSavedKeyTestsWithoutOneAndDeletesIt() {
        const SavedModel saved = f->model(QStringLiteral("saved"));
        f->keep({saved});
        f->secrets->items.insert({ModelEditorFixture::service, f->account()}, QStringLiteral("sk-old"));
        const auto e = editor(saved, false);
        e->removeKey();
        QCOMPARE(e->keyPrompt(), QStringLiteral("Key will be removed when saved"));
        f->answer();
        QVERIFY(runTest(*e));
        // The pending removal already applies to the connection test: the request goes out without
        // a key, so a pass shows that the service works without one.
        QCOMPARE(f->server.requests.last().header("Authorization"), QByteArray());
        QVERIFY(f->secrets->items.isEmpty());
    }

    // The model was switched off before editing, and renaming it must not switch it on again.
    void saveWithoutTestingKeepsTheEnabledFlag() {
        SavedModel saved = f->model(QStringLiteral("off"));
        saved.isEnabled = false;
        f->keep({saved});
        const auto e = editor(saved, false);
        e->setModelName(QStringLiteral("renamed"));
        QSignalSpy dismissed(e.get(), &ModelEditorModel::dismissed);
        e->save();
        // The spy's wait returns true only for a signal that comes during the wait. If the sheet
        // closed inside save itself, the wait fails and the count decides.
        QVERIFY(dismissed.wait(5000) || dismissed.size() == 1);
        QCOMPARE(f->server.requests.size(), 0);
        QCOMPARE(f->settings->library().models.first().configuration.model, QStringLiteral("renamed"));
        QVERIFY(!f->settings->library().models.first().isEnabled);
    }

    void aKeyWithControlCharactersIsRefused() {
        const auto e = editor(f->model(QStringLiteral("m")));
        // The hexadecimal escape ends before the x, which is no hexadecimal digit, so the key
        // holds the character 1 followed by a plain x.
        e->setTypedKey(QStringLiteral("sk-\x01x"));
        QSignalSpy dismissed(e.get(), &ModelEditorModel::dismissed);
        e->save();
        // The refusal may be reported after save returns, so the message is awaited before
        // checking that nothing was closed or stored.
        QVERIFY(QTest::qWaitFor([&e] { return !e->status().isEmpty(); }, 5000));
        QCOMPARE(dismissed.size(), 0);
        QVERIFY(f->secrets->items.isEmpty());
        QVERIFY(f->settings->library().models.isEmpty());
    }

    void cancelDuringATestClosesWithoutMessageOrSaving() {
        const auto e = editor(f->model(QStringLiteral("m")));
        // The stalled reply keeps the test running, so it can still be cancelled when the checks
        // below get to it.
        f->server.enqueue(LoopbackHttpServer::Response::cutOff(LoopbackHttpServer::Response::Ending::stall));
        QSignalSpy dismissed(e.get(), &ModelEditorModel::dismissed);
        e->test();
        // Waits until the request has arrived, so the cancel meets an exchange in progress and not
        // one that has yet to be sent.
        QVERIFY(QTest::qWaitFor([this] { return f->server.requests.size() == 1; }, 5000));
        QVERIFY(e->testing());
        // A second test cannot start while one runs.
        e->test();
        e->cancel();
        // The sheet closes within the cancel call; the end of the test and of its connection may
        // follow later and are awaited below.
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(QTest::qWaitFor([&e] { return !e->testing(); }, 5000));
        QVERIFY(QTest::qWaitFor([this] { return f->server.openConnections() == 0; }, 5000));
        QCOMPARE(e->status(), QString());
        // Still one request: the second call to test was ignored, not queued to run after the
        // first.
        QCOMPARE(f->server.requests.size(), 1);
        QVERIFY(f->settings->library().models.isEmpty());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QUILLFEN_TEST(ModelEditorModelTest)
#include "ModelEditorModelTest.moc"
