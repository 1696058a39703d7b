/*
 * Checks the saved models as a list of rows that can be changed in place. The menu helpers supply
 * choices and short labels, and the pane applies a choice to the model with the given id and
 * commits it through the settings, where the tests read it back. A refused change leaves the
 * library alone and sets a status text. Adding or editing opens an editor owned by the pane, and
 * removal first asks through a callback in the shared settings environment, which is therefore
 * reset after each test.
 */
#include "Settings/Window/ModelPaneModel.h"
#include "Language/Localization.h"
#include "Settings/Window/ModelEditorFixture.h"
#include "Settings/Window/ModelEditorModel.h"
#include "Settings/Window/ModelRowMenus.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Support/TestRegistry.h"

#include <QTest>

// The Model pane and its rows without a window: the quick menus' presets and labels, quick
// changes, the model in use, removal and what "Add Model" starts from.
class ModelPaneModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ModelEditorFixture> f;

    std::unique_ptr<ModelPaneModel> pane() { return std::make_unique<ModelPaneModel>(*f->settings, f->defaults); }
    // Asks the pane for its rows anew each time, so the result reflects any change made just
    // before.
    QVariantMap row(const ModelPaneModel& pane, int n) const { return pane.rows().at(n).toMap(); }

private Q_SLOTS:
    void init() { f = std::make_unique<ModelEditorFixture>(); }
    // The environment is shared by the whole process, and a test may leave a callback in it that
    // refers to its local variables. Qt Test runs this after a failed test too, so no later test
    // can call into variables that are gone.
    void cleanup() { SettingsEnvironment::shared() = SettingsEnvironment{}; }

    void contextTitles_data() {
        QTest::addColumn<qint64>("tokens");
        QTest::addColumn<QString>("title");
        QTest::newRow("smallest preset") << qint64(8192) << "8K";
        QTest::newRow("largest preset") << qint64(1048576) << "1M";
        // 1536 is one and a half times 1024, so no whole K fits and the plain number is shown.
        QTest::newRow("not a multiple of 1024") << qint64(1536) << "1536";
        // 2097152 divided by 1024 is 2048. Only 1048576 is expected to be written with an M here.
        QTest::newRow("beyond a million stays in K") << qint64(2097152) << "2048K";
        QTest::newRow("one K") << qint64(1024) << "1K";
    }
    void contextTitles() {
        QFETCH(qint64, tokens);
        QTEST(ModelRowMenus::contextTitle(tokens), "title");
    }

    void menuPresets() {
        QStringList context;
        for (const auto& choice : ModelRowMenus::contextChoices()) {
            context.append(choice.title);
        }
        QCOMPARE(context, (QStringList{QStringLiteral("Service default"), QStringLiteral("8K"), QStringLiteral("16K"),
                                       QStringLiteral("32K"), QStringLiteral("64K"), QStringLiteral("128K"),
                                       QStringLiteral("256K"), QStringLiteral("512K"), QStringLiteral("1M")}));
        // The service default is the absence of a value, not a number such as 0, so choosing it
        // clears the limit.
        QCOMPARE(ModelRowMenus::contextChoices().first().value, std::nullopt);
        QCOMPARE(ModelRowMenus::contextChoices().last().value, std::optional<qint64>(1048576));

        QList<ThinkingMode> modes;
        for (const auto& choice : ModelRowMenus::thinkingChoices()) {
            modes.append(choice.value);
        }
        QCOMPARE(modes,
                 (QList<ThinkingMode>{ThinkingMode::serviceDefault, ThinkingMode::enabled, ThinkingMode::disabled}));
        QCOMPARE(ModelRowMenus::thinkingChoices().first().title, QStringLiteral("Service default"));
        // The seven include the service default, which comes first.
        QCOMPARE(ModelRowMenus::effortChoices().size(), 7);
        QCOMPARE(ModelRowMenus::effortChoices().first().title, QStringLiteral("Service default"));
        // The labels say "Default" where the items say "Service default".
        QCOMPARE(ModelRowMenus::thinkingLabel(ThinkingMode::serviceDefault), QStringLiteral("Default"));
        QCOMPARE(ModelRowMenus::effortLabel(ReasoningEffort::serviceDefault), QStringLiteral("Default"));
        QCOMPARE(ModelRowMenus::effortLabel(ReasoningEffort::xhigh), QStringLiteral("Extra high"));
        QCOMPARE(ModelRowMenus::contextLabel(std::nullopt), QStringLiteral("Default"));
        // 262144 divided by 1024 is 256, so label and menu item agree.
        QCOMPARE(ModelRowMenus::contextLabel(262144), QStringLiteral("256K"));
    }

    void rowsShowWhatTheMenusWouldChange() {
        SavedModel a = f->model(QStringLiteral("alpha"));
        a.configuration.provider = ModelProvider::qwen;
        a.configuration.thinking = ThinkingMode::enabled;
        a.configuration.thinkingBudget = 4096;
        // No preset has this size, so the row must be able to show a value that its menu does not
        // offer.
        a.configuration.contextTokens = 1536;
        SavedModel b = f->model(QStringLiteral("beta"));
        b.isEnabled = false;
        b.configuration.thinking = ThinkingMode::enabled;
        f->keep({a, b});
        const auto p = pane();
        QCOMPARE(p->count(), 2);
        QCOMPARE(row(*p, 0).value(QStringLiteral("provider")).toString(), QStringLiteral("Qwen / DashScope"));
        QCOMPARE(row(*p, 0).value(QStringLiteral("thinking")).toString(), QStringLiteral("On"));
        QVERIFY(row(*p, 0).value(QStringLiteral("budget")).toBool());
        // With a budget set there is no effort to name, so the cell says what is used in its
        // place, and its menu stays available.
        QCOMPARE(row(*p, 0).value(QStringLiteral("effort")).toString(), QStringLiteral("Token budget"));
        QVERIFY(row(*p, 0).value(QStringLiteral("effortEnabled")).toBool());
        QCOMPARE(row(*p, 0).value(QStringLiteral("context")).toString(), QStringLiteral("1536"));
        QCOMPARE(row(*p, 1).value(QStringLiteral("provider")).toString(), QStringLiteral("Generic compatible API"));
        // Thinking being on is not enough to offer the effort menu: this model has it on too, but
        // the model itself is switched off.
        QVERIFY(!row(*p, 1).value(QStringLiteral("effortEnabled")).toBool());
        // Switched-off models keep their row but are left out of the list to choose from.
        QCOMPARE(p->enabledTitles(), QStringList{QStringLiteral("alpha")});
    }

    void quickChangesCommitAtOnce() {
        const SavedModel a = f->model(QStringLiteral("alpha"));
        f->keep({a});
        const auto p = pane();
        // The three changes go to the same model one after another, and each must build on the
        // last; one that started from the configuration first loaded would undo the others.
        p->setThinking(a.id, ThinkingMode::enabled);
        p->setEffort(a.id, ReasoningEffort::high);
        p->setContext(a.id, 65536);
        // Reads from the defaults and not from the pane, so the values must already have been
        // written, with no separate save.
        const ModelConfiguration stored = ModelConfiguration::load(*f->defaults);
        QCOMPARE(stored.thinking, ThinkingMode::enabled);
        QCOMPARE(stored.reasoningEffort, ReasoningEffort::high);
        QCOMPARE(stored.contextTokens, std::optional<qint64>(65536));
        p->setContext(a.id, std::nullopt);
        QCOMPARE(f->settings->library().models.first().configuration.contextTokens, std::nullopt);
    }

    void aRefusedQuickChangeShowsWhyUntilTheNextGoodOne() {
        SavedModel a = f->model(QStringLiteral("alpha"));
        a.configuration.maxOutputTokens = 16384;
        f->keep({a});
        const auto p = pane();
        // An output limit must stay below the context budget.
        p->setContext(a.id, 8192);
        // The model allows 16384 output tokens, which do not fit a context of 8192. The whole
        // change is refused, so the context stays unset instead of being lowered or adjusted.
        QCOMPARE(p->status(), errorDescription(ModelError::contextExceeded));
        QCOMPARE(f->settings->library().models.first().configuration.contextTokens, std::nullopt);
        // 32768 leaves room for the 16384, so the change goes through and takes the old message
        // away.
        p->setContext(a.id, 32768);
        QCOMPARE(p->status(), QString());
        p->setContext(a.id, 8192);
        QVERIFY(!p->status().isEmpty());
        // Sent by hand, without changing the language. The status is finished text in the language
        // of its time, so it is dropped when the language changes.
        Q_EMIT Localization::shared().languageDidChange();
        QCOMPARE(p->status(), QString());
    }

    void disablingTheModelInUseMovesTheChoice() {
        const SavedModel a = f->model(QStringLiteral("alpha"));
        const SavedModel b = f->model(QStringLiteral("beta"));
        const SavedModel c = f->model(QStringLiteral("gamma"));
        f->keep({a, b, c});
        const auto p = pane();
        // Chooses by position, which gives beta, while the calls further down name their model by
        // id.
        p->chooseModel(1);
        QCOMPARE(f->settings->library().selectedID, std::optional(b.id));
        QCOMPARE(p->activeIndex(), 1);

        p->setEnabled(b.id.toString(), false);
        // The model in use has to be an enabled one, so switching beta off passes the choice to
        // alpha in the same step.
        QCOMPARE(f->settings->library().selectedID, std::optional(a.id));
        QCOMPARE(p->enabledTitles(), (QStringList{QStringLiteral("alpha"), QStringLiteral("gamma")}));
        p->setEnabled(a.id.toString(), false);
        p->setEnabled(c.id.toString(), false);
        // With all three switched off there is nothing left to pass the choice to, so no model is
        // active and the index is -1.
        QCOMPARE(f->settings->library().activeModel(), std::nullopt);
        QVERIFY(p->enabledTitles().isEmpty());
        QCOMPARE(p->activeIndex(), -1);
    }

    void removalAsksFirstAndLeavesTheKey() {
        const SavedModel a = f->model(QStringLiteral("alpha"));
        const SavedModel b = f->model(QStringLiteral("beta"));
        f->keep({a, b});
        f->secrets->items.insert({ModelEditorFixture::service, f->account()}, QStringLiteral("sk-kept"));
        // The callback below captures this by reference, so setting it to true later changes the
        // reply without installing a new callback.
        bool answer = false;
        QStringList asked;
        SettingsEnvironment::shared().confirmRemoval = [&](const QString& title, const QString&,
                                                           const QString& button) {
            asked << title << button;
            return answer;
        };
        const auto p = pane();
        p->removeModel(a.id.toString());
        QCOMPARE(asked, (QStringList{QStringLiteral("Remove model?"), QStringLiteral("Remove")}));
        // The question was answered with no, so both models must still be there.
        QCOMPARE(f->settings->library().models.size(), 2);
        answer = true;
        p->removeModel(a.id.toString());
        QCOMPARE(f->settings->library().models, QList<SavedModel>{b});
        // The removed model was first in the library; the choice now has to name one that still
        // exists.
        QCOMPARE(f->settings->library().activeModel()->id, b.id);
        // Beta has the same address and so the same key entry. Deleting the key along with alpha
        // would leave beta without one.
        QCOMPARE(f->secrets->items.size(), 1);
    }

    // Only one row expects the earlier set-up in the editor: it must be unfinished and the library
    // must be empty. In the other rows the editor starts blank.
    void addModelStartsFrom_data() {
        QTest::addColumn<bool>("libraryEmpty");
        QTest::addColumn<bool>("legacyComplete");
        QTest::addColumn<bool>("fromLegacy");
        QTest::newRow("empty library, unfinished earlier set-up") << true << false << true;
        QTest::newRow("empty library, complete earlier set-up") << true << true << false;
        QTest::newRow("models kept") << false << false << false;
    }
    void addModelStartsFrom() {
        QFETCH(bool, libraryEmpty);
        QFETCH(bool, legacyComplete);
        QFETCH(bool, fromLegacy);
        if (!libraryEmpty) {
            f->keep({f->model(QStringLiteral("kept"))});
        }
        ModelConfiguration legacy;
        legacy.baseURL = QStringLiteral("https://legacy.example.org/v1");
        // The missing model name is all that makes the set-up unfinished; the address is there in
        // both cases.
        legacy.model = legacyComplete ? QStringLiteral("old-model") : QString();
        legacy.save(*f->defaults);
        const auto p = pane();
        p->addModel();
        QVERIFY(p->editor());
        QVERIFY(p->editor()->isNew());
        QCOMPARE(p->editor()->configuration(), fromLegacy ? legacy : ModelConfiguration{});
        // Holds in all rows, since the earlier set-up never changed its time-out from the default.
        QCOMPARE(p->editor()->configuration().timeoutSeconds, qint64(180));
        // Nothing is stored until the editor saves.
        QCOMPARE(f->settings->library().models.size(), libraryEmpty ? 0 : 1);
        p->editor()->cancel();
        // The pane lets go of its editor within the cancel call, so it has to be asked again
        // instead of keeping the earlier pointer.
        QCOMPARE(p->editor(), nullptr);
    }

    void editorsOpenOnTheSavedModel() {
        SavedModel a = f->model(QStringLiteral("alpha"));
        a.configuration.thinkingBudget = 512;
        f->keep({a});
        const auto p = pane();
        // The second argument opens the sheet with its further options already unfolded.
        p->editModel(a.id.toString(), true);
        QVERIFY(p->editor());
        QVERIFY(!p->editor()->isNew());
        QVERIFY(p->editor()->moreOptions());
        // The stored budget alone selects budget mode; thinking was left at its default here.
        QVERIFY(p->editor()->budgetMode());
        // The key field starts blank for a kept model, and blank means that the saved key stays.
        QCOMPARE(p->editor()->typedKey(), QString());
        QCOMPARE(p->editor()->configuration(), a.configuration);
    }
};

QUILLFEN_TEST(ModelPaneModelTest)
#include "ModelPaneModelTest.moc"
