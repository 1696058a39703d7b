#include "UI/Toolbar/BarToolbarMenu.h"
#include "Support/TestRegistry.h"
#include "UI/Menus/AppMenuCommandsFixture.h"
#include "UI/Toolbar/BarToolbarFocus.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace MenuFixture;
using Command = AppMenuCommands::Command;

namespace {

// A More button in a shown window, the toolbar focus with the button registered, and the
// application's manual auto-hide flag as a plain value.
struct PresentHarness {
    Harness h;
    QQuickWindow window;
    QQuickItem* button = new QQuickItem(window.contentItem());
    BarToolbarFocus focus;
    bool manual = false;
    // Counts how often the More button is asked to take the keyboard.
    int moreFocused = 0;
    // Observed while the menu was open.
    bool trackingWhileOpen = false;
    bool manualWhileOpen = false;
    int menus = 0;
    // Acts as the user while the menu is open. Left empty, it means the menu closes without a
    // choice.
    std::function<void(QMenu&)> choose;

    PresentHarness() {
        button->setSize({28, 28});
        window.show();
        // The button never claims to own the keyboard; the harness only counts the requests to
        // focus it.
        focus.registerTarget(
            BarFocusTarget::more, nullptr, [this] { return ++moreFocused > 0; }, [](QQuickWindow*) { return false; });
    }

    BarToolbarMenu::Environment environment() {
        BarToolbarMenu::Environment e;
        // A plain pointer, and the callbacks below capture `this`, so the environment must not be
        // used after the harness is gone.
        e.commands = h.commands.get();
        e.isManualAutoHideSuppressed = [this] { return manual; };
        e.setManualAutoHideSuppression = [this](bool on) { manual = on; };
        e.runMenu = [this](QMenu& menu, const QPoint&, QAction*) -> QAction* {
            ++menus;
            // Sampled inside the runner because both values are put back once the menu has closed,
            // too late for the test to see them.
            trackingWhileOpen = focus.isMenuTracking();
            manualWhileOpen = manual;
            if (choose)
                choose(menu);
            // No action is handed back; a chosen entry runs through its own trigger() inside
            // `choose`.
            return nullptr;
        };
        return e;
    }

    void present() { BarToolbarMenu::present(button, focus, environment()); }
};

} // namespace

class BarToolbarMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An outline lists the entries in order: "-" is a separator, braces hold a submenu and [x]
    // marks the checked entry.
    void entries_data() {
        QTest::addColumn<bool>("browser");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QStringList>("outline");
        const QString appearance = QStringLiteral("Appearance {Follow System [x], Light, Dark}");
        const QStringList tail{"-", appearance, "-", QStringLiteral("About Quillfen"), QStringLiteral("Quit Quillfen")};
        const QStringList settings{QStringLiteral("Settings…"), QStringLiteral("Clear History")};
        // An item is selected and a deletion could be undone, yet browser pages show neither of
        // these, nor Clear History.
        QTest::newRow("shortest: browser pages")
            << true << 1 << true << false << (QStringList{QStringLiteral("Settings…")} + tail);
        // A single selected clip adds no selection entries; they appear in the row with two.
        QTest::newRow("history, one selected") << false << 1 << false << false << (settings + tail);
        QTest::newRow("undo and sync") << false << 0 << true << true
                                       << (QStringList{QStringLiteral("Undo last deletion"), "-",
                                                       QStringLiteral("Folder sync on"), "-"} +
                                           settings + tail);
        QTest::newRow("two selected") << false << 2 << false << false
                                      << (QStringList{QStringLiteral("Ask AI"), QStringLiteral("Paste Selected Text"),
                                                      QStringLiteral("Paste in Sequence"),
                                                      QStringLiteral("Clear Selection"), "-"} +
                                          settings + tail);
    }
    void entries() {
        QFETCH(bool, browser);
        QFETCH(int, selected);
        QFETCH(bool, undoable);
        QFETCH(bool, sync);
        QFETCH(QStringList, outline);
        Harness h;
        if (undoable)
            h.store->deleteItems({textClip(3)}, BarSource::history(), false);
        QList<QUuid> ids{clipID(1), clipID(2)};
        // Takes the first `selected` of the two ids, so the column may only hold 0 to 2.
        h.store->replaceSelection(QSet<QUuid>(ids.begin(), ids.begin() + selected));
        if (browser)
            h.store->setSource(BarSource::browser());
        h.settings->setICloudSync(sync);
        const auto menu = BarToolbarMenu::buildMenu(*h.commands);
        QCOMPARE(MenuFixture::outline(*menu), outline);
    }

    void imageAmongSelectionDisablesOnlyPasteSelected() {
        Harness h;
        h.selectAll();
        h.notPastable = {clipID(3)};
        const QStringList lines = outline(*BarToolbarMenu::buildMenu(*h.commands));
        QVERIFY(lines.contains(QStringLiteral("Paste Selected Text (off)")));
        // The list is searched for the whole line, so finding it without "(off)" also proves that
        // this entry is still enabled.
        QVERIFY(lines.contains(QStringLiteral("Paste in Sequence")));
    }

    void marksTrackingAndSuppressesWhileOpen() {
        PresentHarness p;
        p.present();
        QCOMPARE(p.menus, 1);
        QVERIFY(p.trackingWhileOpen);
        QVERIFY(p.manualWhileOpen);
        // Tracking must end with the menu, because the toolbar ignores every key while it is on.
        QVERIFY(!p.focus.isMenuTracking());
    }

    // The flag returns to its earlier value rather than simply going off; the "on" row would catch
    // a plain reset.
    void restoresManualSuppression_data() {
        QTest::addColumn<bool>("manual");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void restoresManualSuppression() {
        QFETCH(bool, manual);
        PresentHarness p;
        p.manual = manual;
        p.present();
        QCOMPARE(p.manual, manual);
    }

    void chosenEntryRunsItsCommand() {
        PresentHarness p;
        p.h.selectAll();
        p.choose = [](QMenu& menu) {
            // Only the top level is searched, not the entries inside submenus.
            for (QAction* item : menu.actions()) {
                if (item->text() == QLatin1String("Clear Selection"))
                    item->trigger();
            }
        };
        p.present();
        QVERIFY(p.h.store->effectiveSelectionIDs().isEmpty());
        // After a choice the keyboard is offered to the More button once.
        QCOMPARE(p.moreFocused, 1);
    }

    void anchorOutsideWindowGivesNoMenu() {
        PresentHarness p;
        // An item without a parent has no window, so there is nowhere to place a menu.
        QQuickItem loose;
        BarToolbarMenu::present(&loose, p.focus, p.environment());
        // The runner was never called, and the two flags checked next are not left switched on.
        QCOMPARE(p.menus, 0);
        QVERIFY(!p.manual);
        QVERIFY(!p.focus.isMenuTracking());
    }
};

// As the test class is declared in this source file, its moc output has to be included here too.
QUILLFEN_TEST(BarToolbarMenuTest)
#include "BarToolbarMenuTest.moc"
