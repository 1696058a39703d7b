#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowControllerHarness.h"
#include "UI/Menus/AppMenuCommandsFixture.h"
#include "UI/Toolbar/BarFilterButton.h"
#include "UI/Toolbar/BarToolbarMenu.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// The More and filter menus over a real bar window with click-outside hiding on. On X11 a pop-up
// menu takes the keyboard from the bar, and the bar is active again only after the menu has
// returned; the runner here does the same with another window in the menu's place.
struct MenuBar {
    BarHarness bar;
    MenuFixture::Harness menus;
    BarToolbarMenu::Environment environment;
    std::unique_ptr<OtherWindow> popup;
    bool chooseEntry = false;
    bool suppressedWhileOpen = false;
    bool barActiveWhileOpen = true;

    MenuBar() {
        bar.view()->setProperty("moreButtonPresent", true);
        bar.settings->setHideOnClickOutside(true);
        const QList<BarFilterOption> options{{QString(), QStringLiteral("All")}, {QStringLiteral("x"), "X"}};
        for (const char* name : {"type", "source", "date"})
            qobject_cast<BarFilterButton*>(bar.item(name))->setOptions(options);
        environment.commands = menus.commands.get();
        environment.isManualAutoHideSuppressed = [this] { return bar.suppressed; };
        environment.setManualAutoHideSuppression = [this](bool on) { bar.suppressed = on; };
        environment.runMenu = [this](QMenu& menu, const QPoint&, QAction*) { return run(menu); };
        bar.controller->filterBridge().menuEnvironment = environment;
    }

    QAction* run(QMenu& menu) {
        suppressedWhileOpen = bar.suppressed;
        popup = std::make_unique<OtherWindow>();
        barActiveWhileOpen = !QTest::qWaitFor([this] { return !bar.window()->isActive(); });
        QTimer::singleShot(30, bar.window(), [this] {
            popup.reset();
            bar.window()->requestActivate();
        });
        if (!chooseEntry)
            return nullptr;
        QAction* entry = menu.actions().at(1);
        entry->trigger();
        return entry;
    }

    void open(const QString& control) {
        if (control == QLatin1String("more"))
            BarToolbarMenu::present(bar.item("more"), bar.controller->toolbarFocus(), environment);
        else
            qobject_cast<BarFilterButton*>(bar.item(qPrintable(control)))->presentMenu();
    }
};

} // namespace

class BarMenuKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingAMenuKeepsTheBar_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("chooseEntry");
        for (const char* control : {"more", "type", "source", "date"}) {
            QTest::addRow("%s, entry chosen", control) << QString::fromLatin1(control) << true;
            QTest::addRow("%s, escape", control) << QString::fromLatin1(control) << false;
        }
    }

    // The bar stays, the control that opened the menu has the keyboard once the bar is active
    // again, and a later click outside still hides the bar.
    void closingAMenuKeepsTheBar() {
        QFETCH(QString, control);
        QFETCH(bool, chooseEntry);
        MenuBar m;
        m.chooseEntry = chooseEntry;
        QVERIFY(m.bar.showAndSettle());

        m.open(control);
        QVERIFY(m.suppressedWhileOpen);
        QVERIFY(!m.barActiveWhileOpen);
        QVERIFY(!m.bar.suppressed);
        QCOMPARE(m.bar.controller->phase(), BarPhase::shown());
        QTRY_VERIFY(m.bar.window()->isActive());
        QTest::qWait(BarWindowController::hideMilliseconds + BarWindowController::finishGraceMilliseconds);
        QCOMPARE(m.bar.controller->phase(), BarPhase::shown());
        QVERIFY(m.bar.calls.isEmpty());
        QCOMPARE(m.bar.focusedItemName(), control);
        QCOMPARE(m.bar.focusedTargetName(), control);
        if (control != QLatin1String("more")) {
            const auto* button = qobject_cast<BarFilterButton*>(m.bar.item(qPrintable(control)));
            QCOMPARE(button->selectedID(), chooseEntry ? QStringLiteral("x") : QString());
        }

        OtherWindow other;
        QVERIFY(m.bar.waitForPhase(BarPhaseKind::hidden));
        QVERIFY(m.bar.showAndSettle());
        QCOMPARE(m.bar.focusedItemName(), QString());
        QCOMPARE(m.bar.focusedTargetName(), QString());
    }
};

QUILLFEN_TEST(BarMenuKeyboardTest)
#include "BarMenuKeyboardTest.moc"
