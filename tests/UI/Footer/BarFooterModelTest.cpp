/*
 * Checks how the footer model turns a store, a width, browser page counts and keyboard focus into
 * layout values, a variant, hint texts and menu actions. Tests change the store or call a setter,
 * then read results from the footer model or from the selection bar model reached through
 * selection(), which reacts to the same store and width. The store and the focus objects reach the
 * model as raw pointers, so they are declared ahead of it and destroyed after it.
 */
#include "UI/Footer/BarFooterModel.h"
#include "Models/UuidText.h"
#include "Settings/Model/ShortcutNames.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Footer/BarSelectionBarModel.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// A store showing the history with `count` text clips, newest first.
struct FooterFixture {
    // Members initialise in declaration order, so harness has to stay above store, whose
    // initialiser calls make() on it.
    StoreHarness harness;
    ClipboardStore& store = harness.make();
    QList<ClipItem> clips;

    explicit FooterFixture(int count = 5) {
        clips = textClips(count, 800000000.0);
        store.setHistory(clips);
    }

    // Turns positions in clips into a set of ids, so the order written at the call is lost: {4, 0}
    // and {0, 4} give the same set. Positions are not range-checked and must be below the count
    // passed to the constructor.
    QSet<QUuid> ids(std::initializer_list<int> positions) const {
        QSet<QUuid> set;
        for (const int at : positions)
            set.insert(clips[at].id);
        return set;
    }
};

} // namespace

class BarFooterModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The ten rows form five pairs, one unit apart, so a boundary that moves by one fails: the
    // clear title appears at 760, the hint at 860, the chips at 900, the padding goes from 14 to
    // 20 at 984, and 1120 brings wider chips and the browser note.
    void thresholds_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("clearTitle");
        QTest::addColumn<bool>("chips");
        QTest::addColumn<qreal>("chipWidth");
        // Each row expects 2.2 times chipWidth, 100 giving 220 and 150 giving 330, even in rows
        // where the chips are hidden.
        QTest::addColumn<qreal>("chipsWidth");
        QTest::addColumn<bool>("browserNote");
        QTest::newRow("759") << 759.0 << 14.0 << false << false << false << 100.0 << 220.0 << false;
        QTest::newRow("760") << 760.0 << 14.0 << false << true << false << 100.0 << 220.0 << false;
        QTest::newRow("859") << 859.0 << 14.0 << false << true << false << 100.0 << 220.0 << false;
        QTest::newRow("860") << 860.0 << 14.0 << true << true << false << 100.0 << 220.0 << false;
        QTest::newRow("899") << 899.0 << 14.0 << true << true << false << 100.0 << 220.0 << false;
        QTest::newRow("900") << 900.0 << 14.0 << true << true << true << 100.0 << 220.0 << false;
        QTest::newRow("983") << 983.0 << 14.0 << true << true << true << 100.0 << 220.0 << false;
        QTest::newRow("984") << 984.0 << 20.0 << true << true << true << 100.0 << 220.0 << false;
        QTest::newRow("1119") << 1119.0 << 20.0 << true << true << true << 100.0 << 220.0 << false;
        QTest::newRow("1120") << 1120.0 << 20.0 << true << true << true << 150.0 << 330.0 << true;
    }

    void thresholds() {
        QFETCH(qreal, width);
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        model.setWidth(width);
        QTEST(model.padding(), "padding");
        QTEST(model.showsKeyboardHint(), "hint");
        QTEST(model.showsBrowserNote(), "browserNote");
        // The selection bar follows the footer's width.
        const BarSelectionBarModel& selection = *model.selection();
        QTEST(selection.clearSelectionShowsTitle(), "clearTitle");
        QTEST(selection.showsChips(), "chips");
        QTEST(selection.chipWidth(), "chipWidth");
        QTEST(selection.chipsWidth(), "chipsWidth");
    }

    void variantFollowsSourceAndMultiSelection() {
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        QSignalSpy changed(&model, &BarFooterModel::changed);
        QCOMPARE(model.variantName(), QStringLiteral("regular"));
        QCOMPARE(model.spacing(), 8.0);

        // A single selected clip does not count as a multi-selection; the variant switches once a
        // second clip joins.
        fixture.store.replaceSelection(fixture.ids({1}));
        QCOMPARE(model.variantName(), QStringLiteral("regular"));
        QVERIFY(!model.tinted());

        fixture.store.replaceSelection(fixture.ids({1, 3}));
        QVERIFY(changed.count() > 0);
        QCOMPARE(model.variantName(), QStringLiteral("selection"));
        QVERIFY(model.tinted());
        QCOMPARE(model.spacing(), 10.0);

        fixture.store.replaceSelection(fixture.ids({3}));
        QCOMPARE(model.variantName(), QStringLiteral("regular"));

        fixture.store.setSource(BarSource::browser());
        QCOMPARE(model.variantName(), QStringLiteral("browser"));
    }

    void keyboardHintFollowsFocus_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("hint");
        const QString controls = QStringLiteral("← → Controls · Return Options · ↓ Clips · Esc Back");
        const QString tabs = QStringLiteral("← → Focus · Return/Space Switch · ↓ Clips");
        const QString strip = QStringLiteral("↑ Toolbar · ← → Browse · ↓ Clips");
        QTest::newRow("strip") << QString() << QString() << strip;
        // Search and more expect the same text as no focus at all; among the toolbar targets
        // listed here, pinboards alone changes the hint.
        QTest::newRow("search") << QString() << QStringLiteral("search") << strip;
        QTest::newRow("more") << QString() << QStringLiteral("more") << strip;
        QTest::newRow("tabs") << QString() << QStringLiteral("pinboards") << tabs;
        QTest::newRow("filter") << QStringLiteral("date") << QString() << controls;
        // A filter button holding the keyboard wins over any toolbar target.
        QTest::newRow("filter over tabs") << QStringLiteral("type") << QStringLiteral("pinboards") << controls;
    }

    void keyboardHintFollowsFocus() {
        QFETCH(QString, field);
        QFETCH(QString, target);
        FooterFixture fixture;
        BarFilterBridge bridge;
        BarToolbarFocus focus;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        model.setFilterBridge(&bridge);
        model.setToolbarFocus(&focus);
        // Attached after the two setters, so signals they may send while the bridge and focus are
        // being connected are not counted.
        QSignalSpy changed(&model, &BarFooterModel::changed);
        bridge.setFocusedField(BarFilterFields::fromName(field));
        focus.setFocusedTarget(BarFocusTargets::fromName(target));
        // With both names empty no change may be signalled, and in the other rows at least one
        // must be. That includes the search and more rows, where the hint text is the same as
        // without focus.
        QCOMPARE(changed.isEmpty(), field.isEmpty() && target.isEmpty());
        QTEST(model.keyboardHint(), "hint");
    }

    void askAIShortcutText() {
        // A default-constructed shortcut adds nothing to the label, not even the separator.
        QCOMPARE(BarFooterModel::askAIText(BarAIShortcut{}), QStringLiteral("Ask AI"));
        const BarAIShortcut set{BarAIShortcut::returnKey, BarAIShortcut::commandMask};
        QCOMPARE(BarFooterModel::askAIText(set),
                 QStringLiteral("Ask AI · ") + ShortcutNames::describe(set.keyCode, set.modifiers));
        // The expected text above comes from the same ShortcutNames::describe(), so this separate
        // check pins how commandMask is worded.
        QVERIFY(BarFooterModel::askAIText(set).contains(QStringLiteral("Ctrl")));
    }

    void clearFiltersKeepsSearchText() {
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        QVERIFY(!model.filtersInForce());
        ClipSearchFilter filter;
        filter.date = ClipDateFilter::today;
        fixture.store.setSearchFilter(filter);
        fixture.store.setSearchText(QStringLiteral("clip"));
        QVERIFY(model.filtersInForce());
        model.clearFilters();
        QVERIFY(!model.filtersInForce());
        QCOMPARE(fixture.store.searchText(), QStringLiteral("clip"));
    }

    // Counts are fed straight into the model, with the source left as the fixture set it. Open
    // pages make the link buttons show, a selected page enables them, and the count text waits for
    // a second selected page: 1 shows no count, 2 gives "2 Selected".
    void browserFooter() {
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        QVERIFY(!model.showsBrowserLinkButtons());
        model.setBrowserPageCount(3);
        QVERIFY(model.showsBrowserLinkButtons());
        QVERIFY(!model.browserLinkButtonsEnabled());
        model.setBrowserSelectedCount(1);
        QVERIFY(model.browserLinkButtonsEnabled());
        QVERIFY(!model.browserShowsCount());
        model.setBrowserSelectedCount(2);
        QVERIFY(model.browserShowsCount());
        QCOMPARE(model.browserCountText(), QStringLiteral("2 Selected"));
    }

    void chipsNameFirstTwoInStripOrder() {
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        BarSelectionBarModel& selection = *model.selection();
        // Five clips, chosen out of order.
        fixture.store.replaceSelection(fixture.ids({4, 0, 2, 3, 1}));
        // The count covers the whole selection while the chips stop at two, so five clips give "5
        // Selected" and chips 01 and 02.
        QCOMPARE(selection.count(), 5);
        QCOMPARE(selection.countText(), QStringLiteral("5 Selected"));
        const QVariantList chips = selection.chips();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0].toMap()[QStringLiteral("number")], QStringLiteral("01"));
        QCOMPARE(chips[0].toMap()[QStringLiteral("title")], fixture.clips[0].displayTitle());
        QCOMPARE(chips[1].toMap()[QStringLiteral("number")], QStringLiteral("02"));
        QCOMPARE(chips[1].toMap()[QStringLiteral("title")], fixture.clips[1].displayTitle());

        // Selected clips the strip does not show are left out.
        const QList<ClipItem> visible{fixture.clips[3], fixture.clips[1]};
        // The result takes its order from the visible list and its members from the id set:
        // visible 3, 1 with ids 0, 1, 3 gives 3, 1.
        const QList<ClipItem> ordered = BarSelectionBarModel::orderedSelection(visible, fixture.ids({0, 1, 3}));
        QCOMPARE(idsOf(ordered), (QList<QUuid>{fixture.clips[3].id, fixture.clips[1].id}));
    }

    void pasteSelectedTextNeedsJoinableClips() {
        FooterFixture fixture(3);
        const ClipItem image = imageClip(QStringLiteral("A.png"), QString(64, QLatin1Char('a')), 799999990.0);
        fixture.store.setHistory(fixture.clips + QList<ClipItem>{image});
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        BarSelectionBarModel& selection = *model.selection();
        QSignalSpy paste(&selection, &BarSelectionBarModel::pasteItemsRequested);
        QSignalSpy queue(&selection, &BarSelectionBarModel::startSelectionPasteQueueRequested);

        fixture.store.replaceSelection(fixture.ids({0, 2}) + QSet<QUuid>{image.id});
        QVERIFY(!selection.canPasteSelection());
        const auto actions = selection.actions();
        QCOMPARE(actions.size(), 4);
        QVERIFY(actions[0].enabled);
        // The tests in this class rely on action positions: 1 pastes the text, 2 starts the queue
        // and 3 clears the selection. Reordering the actions means updating these indexes and the
        // ones in the runMenu lambdas.
        QVERIFY(!actions[1].enabled);
        QVERIFY(actions[2].enabled);
        // Called directly, past the disabled action: the method itself has to refuse and emit
        // nothing while an image is in the selection.
        selection.pasteSelectedText();
        QVERIFY(paste.isEmpty());

        fixture.store.replaceSelection(fixture.ids({2, 0}));
        QVERIFY(selection.canPasteSelection());
        // Chosen from the count label's menu: strip order, upper-case identifiers.
        selection.runMenu = [](QMenu& menu, const QPoint&) { return menu.actions().at(1); };
        // runMenu takes the place of the popup: showActions() hands it the filled menu and carries
        // out the action it returns, so no menu has to be opened and clicked.
        selection.showActions(QPointF(10, 10));
        QCOMPARE(paste.count(), 1);
        QCOMPARE(paste[0][0].toStringList(),
                 (QStringList{UuidText::format(fixture.clips[0].id), UuidText::format(fixture.clips[2].id)}));

        selection.runMenu = [](QMenu& menu, const QPoint&) { return menu.actions().at(2); };
        selection.showActions(QPointF(10, 10));
        QCOMPARE(queue.count(), 1);
    }

    void clearSelectionLeavesNothingSelected() {
        FooterFixture fixture;
        BarFooterModel model(&fixture.store, fixture.harness.settings.get());
        fixture.store.replaceSelection(fixture.ids({0, 1, 2}));
        model.selection()->runMenu = [](QMenu& menu, const QPoint&) { return menu.actions().at(3); };
        model.selection()->showActions(QPointF());
        // Both views of the selection must be empty. The variant check below could not tell by
        // itself, since a single clip left selected would also give the regular footer.
        QVERIFY(fixture.store.multiSelectedIDs().isEmpty());
        QCOMPARE(fixture.store.selectedID(), std::nullopt);
        QCOMPARE(model.variantName(), QStringLiteral("regular"));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled into that same file.
QUILLFEN_TEST(BarFooterModelTest)
#include "BarFooterModelTest.moc"
