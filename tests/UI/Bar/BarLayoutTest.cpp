/*
 * Pins the arithmetic that shares the bar's width among brand, tabs, search box and filters, then
 * checks that the same numbers arrive through property bindings and a real view. The table-driven
 * tests feed plain widths and flags to BarLayout::measure and compare the returned measures, so
 * they need neither a window nor an engine. The later tests drive a BarLayout object, create one
 * from QML, and finally load the whole top bar and watch its items move. The slots share no state,
 * so they can run in any order, but within the last ones each step builds on the properties set
 * before it.
 */
#include "UI/Bar/BarLayout.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Toolbar/BarFilterBridge.h"
#include "UI/Toolbar/BarFilterGroups.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarToolbarButton.h"
#include "UI/Toolbar/BarToolbarFocus.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <cmath>

namespace {

// Wide enough that the tabs take their whole allotment.
constexpr qreal wideTabs = 1000;

// Rounds one label up to whole points. The expected tab widths sum these one by one, because
// rounding the sum instead could come out smaller than what the layout reports.
qreal ceilWidth(const QFont& font, const QString& text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace

class BarLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows sit on both sides of each step, since an off-by-one in a comparison shows up nowhere
    // else. Qt Test pairs this slot with breakpoints() by the _data suffix and runs that once per
    // row.
    void breakpoints_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("filtersCompact");
        QTest::addColumn<bool>("showSync");
        QTest::addColumn<bool>("showUndo");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("brandWidth");
        QTest::addColumn<qreal>("filterGroupWidth");

        // The values of a row must have exactly the type of their column, in column order, which
        // is why widths are written 983.0: a plain 983 would be an int and trip Qt Test's type
        // check.
        QTest::newRow("983 compact") << 983.0 << false << false << false << true << true << false << false << 8.0
                                     << 14.0 << 25.0 << 300.0;
        QTest::newRow("983 compact hides sync and undo")
            << 983.0 << false << true << true << true << true << false << false << 8.0 << 14.0 << 25.0 << 300.0;
        // 984 is the first regular width: spacing goes from 8 to 12 and padding from 14 to 20. The
        // filters stay compact here, so the two steps are independent of each other.
        QTest::newRow("984 regular") << 984.0 << false << false << false << false << true << false << false << 12.0
                                     << 20.0 << 25.0 << 300.0;
        QTest::newRow("984 regular shows sync and undo")
            << 984.0 << false << true << true << false << true << true << true << 12.0 << 20.0 << 25.0 << 300.0;
        QTest::newRow("1099 filters compact")
            << 1099.0 << false << false << false << false << true << false << false << 12.0 << 20.0 << 25.0 << 300.0;
        // At 1100 the filters grow from 300 to 366 and the brand from 25 to 104 in one step. That
        // is 66 + 79 = 145 more fixed width, so the tabs and the search box get less at 1100 than
        // at 1099.
        QTest::newRow("1100 full") << 1100.0 << false << false << false << false << false << false << false << 12.0
                                   << 20.0 << 104.0 << 366.0;
        // The undo button keeps the filters compact a little longer, and the brand without its name.
        QTest::newRow("1100 with undo still compact filters")
            << 1100.0 << false << true << false << false << true << false << true << 12.0 << 20.0 << 25.0 << 300.0;
        // The step moves by the button and its gap, 1100 + 32 + 12 = 1144, so 1143 is the last
        // width with compact filters while undo is offered.
        QTest::newRow("1143 with undo") << 1143.0 << false << true << false << false << true << false << true << 12.0
                                        << 20.0 << 25.0 << 300.0;
        QTest::newRow("1144 with undo full")
            << 1144.0 << false << true << false << false << false << false << true << 12.0 << 20.0 << 104.0 << 366.0;
        // The sync button takes the same 44 as undo but leaves the step at 1100; the tabs and the
        // search box pay for it instead, as the sync rows of widthSplit_data show.
        QTest::newRow("sync does not move the filter step")
            << 1100.0 << false << false << true << false << false << true << false << 12.0 << 20.0 << 104.0 << 366.0;
        // The browser changes the width of the filter group, 244 compact and 300 full, but not the
        // width at which it switches.
        QTest::newRow("browser 1099") << 1099.0 << true << false << false << false << true << false << false << 12.0
                                      << 20.0 << 25.0 << 244.0;
        QTest::newRow("browser 1100") << 1100.0 << true << false << false << false << false << false << false << 12.0
                                      << 20.0 << 104.0 << 300.0;
        // The flag is passed as true, yet showUndo stays false and the step stays at 1100. If the
        // browser counted the hidden button, this row would still have compact filters.
        QTest::newRow("browser ignores the undoable deletion")
            << 1100.0 << true << true << false << false << false << false << false << 12.0 << 20.0 << 104.0 << 300.0;
        QTest::newRow("browser 983 compact")
            << 983.0 << true << true << true << true << true << false << false << 8.0 << 14.0 << 25.0 << 244.0;
    }

    void breakpoints() {
        QFETCH(qreal, width);
        QFETCH(bool, browser);
        QFETCH(bool, undoable);
        QFETCH(bool, sync);
        const BarLayoutMeasures m = BarLayout::measure(width, browser, undoable, sync, wideTabs);
        QTEST(m.compact, "compact");
        QTEST(m.filtersCompact, "filtersCompact");
        QTEST(m.showSync, "showSync");
        QTEST(m.showUndo, "showUndo");
        QTEST(m.spacing, "spacing");
        QTEST(m.padding, "padding");
        QTEST(m.brandWidth, "brandWidth");
        QTEST(m.filterGroupWidth, "filterGroupWidth");
        // The brand's name and the full filters come and go together, so this is checked as a rule
        // on the measures and has no column of its own.
        QCOMPARE(m.showBrandName, !m.filtersCompact);
    }

    // The fixed widths quoted below add up like this for the full bar at 1100: padding 40, brand
    // 104, one point, filters 366, one button 32 and seven gaps of 12, which is 627. What is left
    // of the width, 473, is shared by the tabs and the search box.
    void widthSplit_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<qreal>("content");
        QTest::addColumn<qreal>("tabsWidth");
        QTest::addColumn<qreal>("searchWidth");

        // The tabs' allotment is 0.46 of the available width, 80 to 180 (compact) or 280; the
        // tabs take at most that, however long their row. The search box is sized from the
        // allotment, not from the tabs: the rest, 70 to 210 or 300.
        // Compact: fixed 442, available 541.
        QTest::newRow("983 compact capped") << 983.0 << false << false << false << wideTabs << 180.0 << 210.0;
        // fixed 482, available 502.
        QTest::newRow("984") << 984.0 << false << false << false << wideTabs << 230.92 << 271.08;
        // fixed 482, available 617.
        QTest::newRow("1099 capped") << 1099.0 << false << false << false << wideTabs << 280.0 << 300.0;
        // fixed 627, available 473.
        QTest::newRow("1100 full") << 1100.0 << false << false << false << wideTabs << 217.58 << 255.42;
        // The widest bar: fixed 627, available 597.
        QTest::newRow("1224") << 1224.0 << false << false << false << wideTabs << 274.62 << 300.0;
        // The undo button counts in the fixed width: 32 + 12 more.
        QTest::newRow("1224 undo") << 1224.0 << false << true << false << wideTabs << 254.38 << 298.62;
        // With compact filters and a brand without its name: fixed 526, available 574.
        QTest::newRow("1100 undo") << 1100.0 << false << true << false << wideTabs << 264.04 << 300.0;
        // Last width before the step: fixed 526, available 617. 0.46 of that is 283.82, held at
        // 280, and the remaining 337 is held at 300.
        QTest::newRow("1143 undo") << 1143.0 << false << true << false << wideTabs << 280.0 << 300.0;
        // One point wider and the full filters return: fixed 671, available 473, the same as at
        // 1100 without undo, so both results equal that row's.
        QTest::newRow("1144 undo") << 1144.0 << false << true << false << wideTabs << 217.58 << 255.42;
        // Fixed 627 + 44 = 671, available 429: 0.46 of it is 197.34, and 231.66 is left for the
        // search box.
        QTest::newRow("1100 sync") << 1100.0 << false << false << true << wideTabs << 197.34 << 231.66;
        // Both buttons add 88, so fixed is 715 and the available width is again 429.
        QTest::newRow("1144 sync and undo") << 1144.0 << false << true << true << wideTabs << 197.34 << 231.66;
        // The browser's narrower filter group (300, compact 244) leaves more to both; it never
        // shows undo. Full: fixed 561, available 539.
        QTest::newRow("browser 1100") << 1100.0 << true << true << false << wideTabs << 247.94 << 291.06;
        // Available 663, so both limits apply: 304.98 is held at 280 and the remaining 383 at 300.
        QTest::newRow("browser 1224") << 1224.0 << true << false << false << wideTabs << 280.0 << 300.0;
        // Compact filters: fixed 426, available 574.
        QTest::newRow("browser 1000") << 1000.0 << true << false << false << wideTabs << 264.04 << 300.0;
        // Compact: fixed 386, available 214 at 600.
        QTest::newRow("browser 600") << 600.0 << true << false << false << wideTabs << 98.44 << 115.56;
        // Compact, fixed 442, available 258.
        QTest::newRow("700") << 700.0 << false << false << false << wideTabs << 118.68 << 139.32;
        // The available width never drops below 150: the tabs get min(80, their content), the
        // search box 70.
        QTest::newRow("500 floor") << 500.0 << false << false << false << wideTabs << 80.0 << 70.0;
        // A bar that has no width yet gets the same least widths and no negative ones.
        QTest::newRow("zero floor") << 0.0 << false << false << false << wideTabs << 80.0 << 70.0;
        // 80 is the least allotment, not a least width for the tabs: a row of 60 stays 60 and is
        // not stretched.
        QTest::newRow("floor narrow tabs content") << 300.0 << false << false << false << 60.0 << 60.0 << 70.0;
        // Tabs narrower than their allotment leave the rest to the flexible space, not to the
        // search box.
        QTest::newRow("narrow tabs content") << 1100.0 << false << false << false << 100.0 << 100.0 << 255.42;
        // The allotment is 274.62 here, but the tabs need just 196. The search box keeps its 300
        // because it is worked out from the allotment.
        QTest::newRow("no pinboards") << 1224.0 << false << false << false << 196.0 << 196.0 << 300.0;
        QTest::newRow("content just over the allotment")
            << 1224.0 << false << false << false << 275.0 << 274.62 << 300.0;
        // A wide screen's bar still keeps a long row of tabs in its allotment; it scrolls there.
        QTest::newRow("1920 long row") << 1920.0 << false << false << false << 900.0 << 280.0 << 300.0;
        // Available 1293, so the allotment is at its cap of 280. Content of 250 stays below that
        // and is used as it is.
        QTest::newRow("1920 compact-sized content") << 1920.0 << false << false << false << 250.0 << 250.0 << 300.0;
    }

    void widthSplit() {
        QFETCH(qreal, width);
        QFETCH(bool, browser);
        QFETCH(bool, undoable);
        QFETCH(bool, sync);
        QFETCH(qreal, content);
        const BarLayoutMeasures m = BarLayout::measure(width, browser, undoable, sync, content);
        QTEST(m.pinboardTabsWidth, "tabsWidth");
        QTEST(m.searchBoxWidth, "searchWidth");
        // Tabs and search box never reach into the filters: with the elements of the row and the
        // gaps between them they fit the bar, unless it is below its least width.
        const int items = 7 + int(m.showSync) + int(m.showUndo);
        // Of the seven basic items six are not buttons: five appear here with their own width, and
        // the flexible space counts as zero. Each shown button adds 32 and a gap. The full bar at
        // 1100 gives 615 + 473 = 1088, one gap less than the bar, because the layout's fixed width
        // reserves one gap more than this sum.
        const qreal row = 2 * m.padding + m.brandWidth + 1 + m.pinboardTabsWidth + m.searchBoxWidth +
                          m.filterGroupWidth + BarLayout::buttonSize * (items - 6) + m.spacing * (items - 1);
        // At the floor the row may be wider than the bar: at 500 it is 434 + 80 + 70 = 584. The
        // comparison is therefore made just above the floor, with 0.001 allowed for floating-point
        // error.
        if (m.available > BarLayout::leastAvailable)
            QVERIFY2(row <= width + 0.001, qPrintable(QString::number(row)));
    }

    // Filter titles wider than the standard buttons take room from the flexible space, then from
    // the tabs and the search box as the layout shares what is left, down to their least width.
    void widerFilters_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<qreal>("wanted");
        QTest::addColumn<qreal>("filterWidth");
        QTest::addColumn<qreal>("tabsWidth");
        QTest::addColumn<qreal>("searchWidth");

        // A wanted width of 0 means no special wish: the group keeps its standard 366 and the
        // split equals the 1224 row of widthSplit_data.
        QTest::newRow("standard titles") << 1224.0 << false << false << 0.0 << 366.0 << 274.62 << 300.0;
        // The wanted width can widen the group but not narrow it, so 300 still gives 366.
        QTest::newRow("narrower than standard") << 1224.0 << false << false << 300.0 << 366.0 << 274.62 << 300.0;
        // available 557.
        QTest::newRow("40 wider") << 1224.0 << false << false << 406.0 << 406.0 << 256.22 << 300.0;
        // Undo and the wider titles add up: 1224 - 671 - 40 leaves 513, of which 0.46 is 235.98.
        QTest::newRow("40 wider with undo") << 1224.0 << false << true << 406.0 << 406.0 << 235.98 << 277.02;
        // At most 1224 - 627 - 150 wider.
        QTest::newRow("more than the row gives") << 1224.0 << false << false << 900.0 << 813.0 << 80.0 << 70.0;
        // The standard that applies is the one of the current step. With compact filters that is
        // 300, so a wish of 0 must not bring back 366.
        QTest::newRow("undo with compact filters fits") << 1100.0 << false << true << 0.0 << 300.0 << 264.04 << 300.0;
        // The browser's group widens from its own standard width, 300: available 623.
        QTest::newRow("browser 40 wider") << 1224.0 << true << false << 340.0 << 340.0 << 280.0 << 300.0;
        // 1224 - 561 - 150 gives 513 on top of 300, which is 813 again: a group that wants too
        // much ends at the same width whichever standard it started from.
        QTest::newRow("browser more than the row gives") << 1224.0 << true << false << 900.0 << 813.0 << 80.0 << 70.0;
    }

    void widerFilters() {
        QFETCH(qreal, width);
        QFETCH(bool, browser);
        QFETCH(bool, undoable);
        QFETCH(qreal, wanted);
        // Same call as in widthSplit() with the wanted filter width added as last argument. The
        // tabs are kept long so that their result shows the allotment itself.
        const BarLayoutMeasures m = BarLayout::measure(width, browser, undoable, false, wideTabs, wanted);
        QTEST(m.filterGroupWidth, "filterWidth");
        QTEST(m.pinboardTabsWidth, "tabsWidth");
        QTEST(m.searchBoxWidth, "searchWidth");
    }

    void fittedWidths_data() {
        QTest::addColumn<qreal>("standard");
        QTest::addColumn<qreal>("wanted");
        QTest::addColumn<qreal>("groupWidth");
        QTest::addColumn<qreal>("fitted");
        // A group of standard 300 that wants 360.
        QTest::newRow("room for all") << 100.0 << 130.0 << 360.0 << 130.0;
        // Room beyond what the group wants is not handed out, so a title stops at its wanted 130.
        QTest::newRow("more than wanted") << 100.0 << 130.0 << 400.0 << 130.0;
        // The group got 30 of the 60 it wanted on top of its standard, so each title gets half of
        // its own extra: 100 + 0.5 × 30 = 115.
        QTest::newRow("half the room") << 100.0 << 130.0 << 330.0 << 115.0;
        QTest::newRow("no room") << 100.0 << 130.0 << 300.0 << 100.0;
        // A group below its standard width would give a negative share; the title stays at its
        // standard width instead of shrinking.
        QTest::newRow("squeezed below standard") << 100.0 << 130.0 << 250.0 << 100.0;
        // A title that needs less than the standard button keeps the standard width, even with
        // room for all.
        QTest::newRow("wants less than standard") << 100.0 << 80.0 << 360.0 << 100.0;
    }

    void fittedWidths() {
        QFETCH(qreal, standard);
        QFETCH(qreal, wanted);
        QFETCH(qreal, groupWidth);
        // 300 and 360 are the group's standard and wanted widths, the same for all rows; the rows
        // vary one title and the width the group was given.
        QTEST(BarFilterGroups::fittedWidth(standard, wanted, 300, 360, groupWidth), "fitted");
    }

    void tabsContentWidth() {
        // This must be the font that tabsContentWidth uses when none is passed. The second
        // comparison below fails if the two drift apart.
        const QFont font = QuillfenTypography::system(12, QFont::Medium);
        const qreal base = ceilWidth(font, QStringLiteral("History")) + ceilWidth(font, QStringLiteral("Browser"));
        QCOMPARE(BarLayout::tabsContentWidth({}, font), base + 101);
        QCOMPARE(BarLayout::tabsContentWidth({}), base + 101);
        // Each pinboard adds its rounded name, its pill's padding, dot and gap, and one 2-point gap.
        const qreal work = ceilWidth(font, QStringLiteral("Work"));
        const qreal ideas = ceilWidth(font, QStringLiteral("Ideas & Drafts"));
        QCOMPARE(BarLayout::tabsContentWidth({QStringLiteral("Work")}, font), base + 101 + work + 39);
        // Each name is rounded up by itself and brings its own 39, so two pinboards add 78. The
        // ampersand is measured as an ordinary character.
        QCOMPARE(BarLayout::tabsContentWidth({QStringLiteral("Work"), QStringLiteral("Ideas & Drafts")}, font),
                 base + 101 + work + ideas + 78);
    }

    void propertiesFollowInputs() {
        BarLayout layout;
        // All inputs report through this one signal, so its count tells how many setters really
        // changed something.
        QSignalSpy spy(&layout, &BarLayout::inputsChanged);
        layout.setWidth(1100);
        layout.setPinboardTabsContentWidth(wideTabs);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!layout.compact() && !layout.filtersCompact() && layout.showBrandName());
        QCOMPARE(layout.brandWidth(), 104.0);

        layout.setHasUndoableDeletion(true);
        QVERIFY(layout.filtersCompact() && !layout.showBrandName() && layout.showUndo());
        layout.setBrowser(true);
        // The undoable deletion is still set. Turning the browser on overrides it, so the full
        // filters return without the flag being cleared.
        QVERIFY(!layout.filtersCompact() && !layout.showUndo());
        QCOMPARE(layout.filterGroupWidth(), 300.0);
        layout.setICloudSync(true);
        QVERIFY(layout.showSync());
        // One signal each for undo, browser and sync on top of the first two.
        QCOMPARE(spy.count(), 5);

        // Setting what is already there tells nobody.
        layout.setWidth(1100);
        layout.setBrowser(true);
        layout.setHasUndoableDeletion(true);
        layout.setICloudSync(true);
        layout.setPinboardTabsContentWidth(wideTabs);
        QCOMPARE(spy.count(), 5);

        // The sync input is still true here; the compact bar hides the button without touching the
        // input, so it can return when the bar widens.
        layout.setWidth(983);
        QVERIFY(layout.compact() && !layout.showSync());
        QCOMPARE(layout.spacing(), 8.0);
        QCOMPARE(layout.padding(), 14.0);
    }

    void bindsFromQml() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The width is bound to a helper property so that the test can change it through the
        // binding. Writing width directly from C++ would not exercise that path.
        component.setData("import QtQml\nimport Quillfen\nBarLayout { property real w: 983; width: w;"
                          " pinboardTabsContentWidth: 1000 }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* layout = qobject_cast<BarLayout*>(object.get());
        QVERIFY(layout);
        // Read by name through the meta-object, as QML does, so a property that is missing or not
        // exported fails here.
        QCOMPARE(object->property("compact").toBool(), true);
        QCOMPARE(object->property("searchBoxWidth").toReal(), 210.0);
        object->setProperty("w", 1100);
        QCOMPARE(object->property("compact").toBool(), false);
        QCOMPARE(object->property("showBrandName").toBool(), true);
        QCOMPARE(object->property("searchBoxWidth").toReal(), 255.42);
    }

    void topBarView() {
        // The objects handed to the view are declared before it and so destroyed after it, which
        // keeps the pointers in its properties valid for as long as it lives. The same goes for
        // the engine and the window.
        StoreHarness harness;
        BarFilterGroups groups(&harness.make());
        BarFilterBridge filterBridge;
        BarSearchFieldBridge searchBridge;
        BarToolbarFocus focus;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillfen\nBarTopBarView { width: 1100 }", QUrl());
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("filterGroups"), QVariant::fromValue(&groups)},
                                                   {QStringLiteral("filterBridge"), QVariant::fromValue(&filterBridge)},
                                                   {QStringLiteral("searchBridge"), QVariant::fromValue(&searchBridge)},
                                                   {QStringLiteral("toolbarFocus"), QVariant::fromValue(&focus)}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        // This sets just the visual parent, which puts the view in the window's scene. Ownership
        // stays with the unique_ptr, which deletes the view before the window goes.
        view->setParentItem(window.contentItem());
        // Items are found by objectName, and an unknown name gives null, so renaming one in the
        // QML breaks the checks below.
        const auto item = [&](const char* name) { return view->findChild<QQuickItem*>(QLatin1String(name)); };
        QCOMPARE(view->height(), 61.0);

        // The search box stands right after the tabs, which are as wide as they need up to their
        // allotment: no empty slot between them.
        window.resize(1100, 61);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Mapped into the view's coordinates, because an item's own x is relative to its parent
        // and the items compared may have different parents.
        const auto xOf = [&](const char* name) { return item(name)->mapToItem(view.get(), QPointF()).x(); };
        const auto searchFollowsTabs = [&] {
            // The row places its items on whole pixels.
            return std::abs(xOf("searchBox") - (xOf("pinboardTabsSlot") + item("pinboardTabsSlot")->width() + 12)) <= 1;
        };
        // Without pinboards the tabs need less than their allotment of 217.58, so the slot has
        // exactly the content's width. The check is retried because the row is laid out after the
        // window is exposed.
        QTRY_COMPARE(item("pinboardTabsSlot")->width(), BarLayout::tabsContentWidth({}));
        QTRY_COMPARE(item("searchBox")->width(), 255.42);
        QTRY_VERIFY(searchFollowsTabs());
        view->setProperty("pinboardNames", QStringList{QStringLiteral("Work Snippets"), QStringLiteral("Ideas")});
        // Positioners and layouts place their items while polishing, so the new widths can be
        // relied on only after the window has polished.
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        // Tabs longer than their allotment scroll inside it.
        QTRY_COMPARE(item("pinboardTabsSlot")->width(), 217.58);
        // Unchanged from before the pinboards were added: 473 - 217.58, whatever the tabs contain.
        QCOMPARE(item("searchBox")->width(), 255.42);
        QTRY_VERIFY(searchFollowsTabs());
        // The browser's narrower filter group leaves more of the row to the search box.
        view->setProperty("browser", true);
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        QTRY_VERIFY(item("filters")->width() < 366);
        QTRY_VERIFY(item("searchBox")->width() > 255.42);
        // The tabs gain as well: 0.46 of the browser's available 539 is 247.94, and the two
        // pinboards fill more than 217.58.
        QVERIFY(item("pinboardTabsSlot")->width() > 217.58);
        QTRY_VERIFY(searchFollowsTabs());
        view->setProperty("browser", false);
        view->setProperty("hasUndoableDeletion", true);
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        QTRY_VERIFY(searchFollowsTabs());
        // Back to the plain state, with no undo and no pinboards, which the visibility checks
        // below start from.
        view->setProperty("hasUndoableDeletion", false);
        view->setProperty("pinboardNames", QStringList());
        QVERIFY(item("brandName")->isVisible());
        QVERIFY(!item("syncButton")->isVisible());
        QVERIFY(!item("undoButton")->isVisible());
        QVERIFY(item("searchHint")->isVisible() && !item("clearSearch")->isVisible());
        // The view itself must have registered its filter button with the bridge; the test never
        // does.
        QCOMPARE(bool(filterBridge.button(BarFilterField::type)), true);

        view->setProperty("iCloudSync", true);
        view->setProperty("hasUndoableDeletion", true);
        QVERIFY(item("syncButton")->isVisible() && item("undoButton")->isVisible());
        // At 1100 an undoable deletion keeps the filters compact, and the brand's name goes with
        // them.
        QVERIFY(!item("brandName")->isVisible());
        // 983 is compact, so both buttons disappear although their inputs are still true.
        view->setWidth(983);
        QVERIFY(!item("syncButton")->isVisible() && !item("undoButton")->isVisible());

        // The hint and the clear button exclude each other and depend on whether the text is
        // empty; one character is enough to swap them.
        view->setProperty("searchText", QStringLiteral("a"));
        QVERIFY(!item("searchHint")->isVisible() && item("clearSearch")->isVisible());
        view->setProperty("searchText", QString());
        QVERIFY(item("searchHint")->isVisible());

        // The browser source swaps the filter group and never offers undo.
        view->setWidth(1100);
        // The undoable deletion is still set from above, so the hidden button and the visible name
        // show that the browser ignores it.
        view->setProperty("browser", true);
        QVERIFY(!item("undoButton")->isVisible());
        QVERIFY(item("brandName")->isVisible());
        QVERIFY(focus.isRegistered(BarFocusTarget::browserRefresh));

        // The old string form is needed because QQuickItem, the static type of the view, does not
        // declare this signal; it is looked up at run time.
        QSignalSpy more(view.get(), SIGNAL(moreRequested(QQuickItem*)));
        auto* moreButton = qobject_cast<BarToolbarButton*>(item("moreButton"));
        QVERIFY(moreButton);
        moreButton->press();
        QCOMPARE(more.count(), 1);
    }
};

QUILLFEN_TEST(BarLayoutTest)
#include "BarLayoutTest.moc"
