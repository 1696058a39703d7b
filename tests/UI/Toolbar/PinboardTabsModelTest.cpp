/*
 * Tests the model behind the pinboard tabs without loading any QML. TabsFixture joins a model to a
 * store of its own and to a focus object whose stops are lambdas, so a plain variable plays the
 * part of the real keyboard focus. Keys go in through handleGroupKey, and the outcome is read from
 * the store, the focus object and the model's signals. Prompts and menus are answered by
 * callbacks, so no test waits for a user.
 */
#include "UI/Toolbar/PinboardTabsModel.h"
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarToolbarMenu.h"
#include "UI/Windows/PinboardTextPrompt.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// A store with some pinboards and a toolbar whose stops are pinboards, newPinboard and search;
// the stop that "holds the keyboard" is whatever `current` says.
struct TabsFixture {
    // The order of the members matters. The store reference comes from the harness, so the harness
    // must be built first; destruction runs in reverse, so the model goes before the focus object
    // and the store it was given.
    StoreHarness harness;
    ClipboardStore& store = harness.make();
    BarToolbarFocus focus;
    // Set by the focus lambda of whichever stop was focused last, and read by the lambda that
    // tells whether a stop has the keyboard.
    std::optional<BarFocusTarget> current;
    std::unique_ptr<PinboardTabsModel> model;

    explicit TabsFixture(int pinboards) {
        for (int i = 0; i < pinboards; ++i)
            store.addPinboard(QStringLiteral("Board %1").arg(i), QStringLiteral("#FF0000"));
        // Each stop gets one lambda that takes the focus and reports success, and one that answers
        // whether it has the focus. Both capture this, so a fixture must not be moved once it is
        // built.
        for (const BarFocusTarget target :
             {BarFocusTarget::pinboards, BarFocusTarget::newPinboard, BarFocusTarget::search})
            focus.registerTarget(
                target, nullptr,
                [this, target] {
                    current = target;
                    return true;
                },
                [this, target](QQuickWindow*) { return current == target; });
        model = std::make_unique<PinboardTabsModel>(&store);
        model->setToolbarFocus(&focus);
    }

    // Returns whether the model took the key, which is not the same as whether the key changed
    // anything.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        return model->handleGroupKey(BarKeyPress::make(key, modifiers, repeat), nullptr);
    }

    // Position in the row: History is 0, Browser is 1 and the pinboards follow from 2. It is -1 if
    // the highlighted source is not in the list.
    qsizetype highlightIndex() const { return model->sources().indexOf(model->highlightedSource()); }
};

} // namespace

class PinboardTabsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The presenter is shared by all tests and may hold references to a finished test's locals, so
    // it is cleared after each one.
    void cleanup() { TextPrompt::setPresenter({}); }

    void sourcesWithoutPinboards() {
        TabsFixture fixture(0);
        QCOMPARE(fixture.model->sources(), (QList<BarSource>{BarSource::history(), BarSource::browser()}));
        const QVariantList tabs = fixture.model->tabs();
        QCOMPARE(tabs.size(), 2);
        // Tabs come in the order of sources(), so index 1 is Browser.
        QCOMPARE(tabs[1].toMap()[QStringLiteral("icon")], QStringLiteral("globe"));
    }

    void tabWalk_data() {
        QTest::addColumn<int>("pinboards");
        QTest::addColumn<int>("startAt");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        // -1: the highlight left the row with the focus.
        QTest::addColumn<int>("highlight");
        QTest::addColumn<QString>("target");
        // With two pinboards the row has indices 0 to 3. Right from 0 gives 1, while Right from 3
        // has no pill left and passes the focus to the New Pinboard button.
        QTest::newRow("right along") << 2 << 0 << int(Qt::Key_Right) << false << 1 << "pinboards";
        QTest::newRow("right repeated") << 2 << 1 << int(Qt::Key_Right) << true << 2 << "pinboards";
        QTest::newRow("left along") << 2 << 3 << int(Qt::Key_Left) << false << 2 << "pinboards";
        QTest::newRow("right past last pinboard") << 2 << 3 << int(Qt::Key_Right) << false << -1 << "newPinboard";
        // Without pinboards Browser is the last pill, so the row already ends at index 1.
        QTest::newRow("right past browser") << 0 << 1 << int(Qt::Key_Right) << false << -1 << "newPinboard";
        QTest::newRow("left past history") << 1 << 0 << int(Qt::Key_Left) << false << -1 << "search";
    }

    void tabWalk() {
        QFETCH(int, pinboards);
        QFETCH(int, startAt);
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(int, highlight);
        TabsFixture fixture(pinboards);
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        // The highlight starts on the shown source.
        QCOMPARE(fixture.highlightIndex(), 0);
        // Walks to the start with real key presses, so startAt must lie within the row, at most
        // the number of pinboards plus one.
        for (int i = 0; i < startAt; ++i)
            QVERIFY(fixture.key(Qt::Key_Right));
        QCOMPARE(fixture.highlightIndex(), startAt);

        QVERIFY(fixture.key(key, Qt::NoModifier, repeat));
        QTEST(fixture.focus.focusedTargetName(), "target");
        if (highlight >= 0) {
            QCOMPARE(fixture.highlightIndex(), highlight);
            QVERIFY(fixture.model->rowFocused());
        } else {
            // Asks for focusedSource because it is empty once the focus is elsewhere, whereas
            // highlightedSource names a source even when the row has no focus.
            QCOMPARE(fixture.model->focusedSource(), std::nullopt);
            QVERIFY(!fixture.model->rowFocused());
        }
        // Walking never changes what the bar shows.
        QCOMPARE(fixture.store.source(), BarSource::history());
    }

    // Ctrl, Alt and Super turn a key the row would otherwise use into one it leaves to others;
    // Shift does not. The letter row shows that a plain key the row has no use for is left alone
    // too.
    void keysWithCommandModifiersAreNotHandled_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::newRow("ctrl-return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("alt-left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false;
        QTest::newRow("super-space") << int(Qt::Key_Space) << int(Qt::MetaModifier) << false;
        QTest::newRow("shift-right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << true;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << false;
    }

    void keysWithCommandModifiersAreNotHandled() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TabsFixture fixture(1);
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        QTEST(fixture.key(key, Qt::KeyboardModifiers::fromInt(modifiers)), "handled");
    }

    void returnSelectsOncePerPress() {
        TabsFixture fixture(1);
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        // Two steps right go from History past Browser to the only pinboard, at index 2.
        QVERIFY(fixture.key(Qt::Key_Right));
        QVERIFY(fixture.key(Qt::Key_Right));
        QVERIFY(fixture.key(Qt::Key_Return));
        const BarSource board = BarSource::pinboard(fixture.store.pinboards()[0].id);
        QCOMPARE(fixture.store.source(), board);
        // Selecting takes the keyboard off the toolbar.
        QCOMPARE(fixture.focus.focusedTarget(), std::nullopt);

        // Puts the source back to History and the highlight on Browser, so that a selection made
        // by a held key would show up as a change of source.
        fixture.store.setSource(BarSource::history());
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        QVERIFY(fixture.key(Qt::Key_Right));
        // Held Enter and Space are still reported as taken, though they select nothing. The
        // toolbar also keeps the focus, unlike after a first press.
        QVERIFY(fixture.key(Qt::Key_Enter, Qt::NoModifier, true));
        QVERIFY(fixture.key(Qt::Key_Space, Qt::NoModifier, true));
        QCOMPARE(fixture.store.source(), BarSource::history());
        QCOMPARE(fixture.focus.focusedTargetName(), QStringLiteral("pinboards"));
    }

    void highlightFallsBackToShownSource() {
        TabsFixture fixture(2);
        const QUuid first = fixture.store.pinboards()[0].id;
        const QUuid second = fixture.store.pinboards()[1].id;
        // A shown pinboard that is no longer listed highlights History.
        fixture.store.setSource(BarSource::pinboard(QUuid::createUuid()));
        QCOMPARE(fixture.model->highlightedSource(), BarSource::history());

        fixture.store.setSource(BarSource::pinboard(first));
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        QVERIFY(fixture.key(Qt::Key_Right));
        QCOMPARE(fixture.model->highlightedSource(), BarSource::pinboard(second));
        fixture.store.deletePinboard(second);
        // The highlighted pinboard is gone, so the highlight returns to the shown source.
        QCOMPARE(fixture.model->highlightedSource(), BarSource::pinboard(first));
        // Deleting the shown pinboard shows the history, and the highlight follows.
        fixture.store.deletePinboard(first);
        // The row never lost the focus, so focusedSource must still hold a value after both
        // deletions.
        QCOMPARE(fixture.model->focusedSource(), std::optional<BarSource>(BarSource::history()));
    }

    void scrollFollowsFocusAndSource() {
        TabsFixture fixture(2);
        // The signal carries an index in the row and a flag that is true when the source changed
        // and false when the focus moved. Each takeLast removes one record, so the empty spy at
        // the end also proves that no step emitted twice.
        QSignalSpy scroll(fixture.model.get(), &PinboardTabsModel::scrollRequested);
        fixture.store.setSource(BarSource::pinboard(fixture.store.pinboards()[1].id));
        // The second pinboard sits behind History and Browser, hence index 3. The New Pinboard
        // button counts as one past the last pill, which makes it 4 below.
        QCOMPARE(scroll.takeLast(), (QVariantList{3, true}));
        QVERIFY(fixture.focus.focus(BarFocusTarget::pinboards));
        QCOMPARE(scroll.takeLast(), (QVariantList{3, false}));
        QVERIFY(fixture.focus.focus(BarFocusTarget::newPinboard));
        // The New Pinboard button goes to the trailing edge.
        QCOMPARE(scroll.takeLast(), (QVariantList{4, false}));
        fixture.focus.setFocusedTarget(BarFocusTarget::search);
        QVERIFY(scroll.isEmpty());
    }

    void newPinboardTwice() {
        TabsFixture fixture(0);
        // Starts with the focus on the button, so that the last check shows that adding a pinboard
        // clears it.
        fixture.focus.setFocusedTarget(BarFocusTarget::newPinboard);
        fixture.model->addPinboard();
        fixture.model->addPinboard();
        const QList<Pinboard> boards = fixture.store.pinboards();
        QCOMPARE(boards.size(), 2);
        // The second pinboard gets the same name and colour as the first: names need not be
        // unique, and only the id tells the two apart.
        for (const Pinboard& board : boards) {
            QCOMPARE(board.name, QStringLiteral("New Pinboard"));
            QCOMPARE(board.colorHex, QStringLiteral("#5B8DEF"));
        }
        QCOMPARE(fixture.store.source(), BarSource::pinboard(boards[1].id));
        QCOMPARE(fixture.focus.focusedTarget(), std::nullopt);
    }

    void renameThroughPrompt_data() {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("trimmed") << true << " \tWork\n "
                                 << "Work";
        // Accepting a blank answer works like cancelling and leaves the old name in place.
        QTest::newRow("blank") << true << " \n "
                               << "Board 0";
        QTest::newRow("cancelled") << false << "Work"
                                   << "Board 0";
    }

    void renameThroughPrompt() {
        QFETCH(bool, accepted);
        QFETCH(QString, typed);
        TabsFixture fixture(1);
        QStringList asked;
        // Stands in for the dialog: it records what the user would have been shown and answers at
        // once. The current name is offered as the default value.
        TextPrompt::setPresenter([&](const QString& title, const QString& message, const QString& defaultValue) {
            asked = {title, message, defaultValue};
            return TextPrompt::Answer{accepted, typed};
        });
        fixture.model->renamePinboard(UuidText::format(fixture.store.pinboards()[0].id));
        QCOMPARE(asked, (QStringList{"Rename Pinboard", "Enter a new name", "Board 0"}));
        QTEST(fixture.store.pinboards()[0].name, "name");
    }

    void pinboardMenu() {
        TabsFixture fixture(2);
        const QString first = UuidText::format(fixture.store.pinboards()[0].id);
        QStringList titles;
        // Replaces the menu on screen and returns the action that counts as chosen. Index 1 is
        // Delete Pinboard, and the callback stays in place for both calls below.
        fixture.model->runMenu = [&](QMenu& menu, const QPoint&) {
            for (QAction* action : menu.actions())
                titles.append(action->text());
            return menu.actions().at(1);
        };
        // The application asks before the pinboard goes.
        QList<QUuid> asked;
        BarToolbarMenu::environment().deletePinboard = [&](const QUuid& id) { asked.append(id); };
        fixture.model->showPinboardMenu(first, QPointF());
        // This callback lives outside the fixture and refers to a local list, so it is reset
        // before the first check that could end the test early.
        BarToolbarMenu::environment().deletePinboard = nullptr;
        QCOMPARE(titles.mid(0, 2), (QStringList{"Rename…", "Delete Pinboard"}));
        QCOMPARE(asked, QList<QUuid>{fixture.store.pinboards()[0].id});
        // While the callback is set, the model only passes on the id and deletes nothing itself.
        QCOMPARE(fixture.store.pinboards().size(), 2);

        // With no callback to ask, the same menu choice removes the pinboard from the store
        // directly.
        fixture.model->showPinboardMenu(first, QPointF());
        QCOMPARE(fixture.store.pinboards().size(), 1);
        QCOMPARE(fixture.store.pinboards()[0].name, QStringLiteral("Board 1"));
    }

    void sourceNamesRoundTrip() {
        const BarSource board = BarSource::pinboard(QUuid::createUuid());
        for (const BarSource& source : {BarSource::history(), BarSource::browser(), board})
            QCOMPARE(PinboardTabsModel::sourceFromName(PinboardTabsModel::sourceName(source)), source);
        // A known prefix with an unreadable id and a wholly unknown name both give no value;
        // neither falls back to History.
        QCOMPARE(PinboardTabsModel::sourceFromName(QStringLiteral("pinboard:nonsense")), std::nullopt);
        QCOMPARE(PinboardTabsModel::sourceFromName(QStringLiteral("settings")), std::nullopt);
    }
};

QUILLFEN_TEST(PinboardTabsModelTest)
#include "PinboardTabsModelTest.moc"
