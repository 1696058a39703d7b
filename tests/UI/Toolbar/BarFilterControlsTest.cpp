/*
 * Drives the filter buttons and the bridge that links them, without showing a window or opening a
 * menu. FilterRow registers one button per field with a bridge, records the focus reports and
 * replaces the menu runner with a function the test supplies. Keys go from a button to the bridge,
 * which moves the focus, resigns it or opens a menu; a chosen action comes back through the runner
 * and becomes the button's selection. The remaining tests cover menu building, buttons that are
 * replaced or deleted, and the accessibility text.
 */
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarFilterBridge.h"
#include "UI/Toolbar/BarFilterButton.h"

#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// No field gives an empty string, so a table row can write "" for a bar without a focused filter.
QString nameOf(std::optional<BarFilterField> field) {
    return field ? QString::fromLatin1(QMetaEnum::fromType<BarFilterField>().valueToKey(int(*field))) : QString();
}

// The order matters: the menu test picks the action at index 2 and expects last7Days.
QList<BarFilterOption> dateOptions() {
    return {{QStringLiteral("anyTime"), QStringLiteral("Any Time")},
            {QStringLiteral("today"), QStringLiteral("Today")},
            {QStringLiteral("last7Days"), QStringLiteral("Last 7 Days")}};
}

// The three filter buttons in an unshown window. Menus never open: the test's runner answers.
struct FilterRow {
    QQuickWindow window;
    BarFilterBridge bridge;
    // Plain pointers to buttons created under the window's content item. The list is not updated
    // when a test deletes a button.
    QList<BarFilterButton*> buttons;
    // One entry per call of onFocusChanged, with nullopt for a focus given up.
    QList<std::optional<BarFilterField>> focusReports;
    int menusShown = 0;
    QPoint menuPosition;
    // Stands for the user's choice. By default it returns null, as a menu closed without choosing
    // does.
    std::function<QAction*(QMenu&, QAction*)> choose = [](QMenu&, QAction*) { return nullptr; };

    FilterRow() {
        bridge.onFocusChanged = [this](std::optional<BarFilterField> field) { focusReports.append(field); };
        BarToolbarMenu::Environment environment;
        // Called in place of a real pop-up, which would block the test until someone answered. The
        // position and the count are kept for later checks, and the third argument is the action
        // the menu is to open at.
        environment.runMenu = [this](QMenu& menu, const QPoint& position, QAction* at) {
            ++menusShown;
            menuPosition = position;
            return choose(menu, at);
        };
        bridge.menuEnvironment = environment;
        // Buttons are appended in the order of allCases, and operator[] uses the field's numeric
        // value as the index. Both orders have to agree, or a test would address the wrong button.
        for (const BarFilterField field : BarFilterFields::allCases()) {
            auto* button = new BarFilterButton(window.contentItem());
            button->setField(field);
            button->setBridge(&bridge);
            bridge.registerButton(button);
            button->setOptions(dateOptions());
            button->setSelectedID(QStringLiteral("anyTime"));
            buttons.append(button);
        }
    }
    BarFilterButton* operator[](BarFilterField field) const { return buttons[int(field)]; }
};

} // namespace

class BarFilterControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row focuses the start field, sends one key press and lists what must hold afterwards.
    // The consumed column is the event's accepted flag, an empty focusedAfter means that no filter
    // has the focus, and an empty tabbed means that the Tab hook was not called.
    void keyTable_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("withOnTab");
        QTest::addColumn<bool>("menuTracking");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("focusedAfter");
        QTest::addColumn<int>("menus");
        QTest::addColumn<QString>("tabbed");
        const int type = int(BarFilterField::type);
        const int source = int(BarFilterField::source);
        const int date = int(BarFilterField::date);
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        // The fields form a ring of type, source and date: left from type reaches date, and right
        // from date reaches type.
        QTest::newRow("left on type wraps to date")
            << type << int(Qt::Key_Left) << none << false << false << false << true << "date" << 0 << "";
        QTest::newRow("right on date wraps to type")
            << date << int(Qt::Key_Right) << none << false << false << false << true << "type" << 0 << "";
        QTest::newRow("right on type") << type << int(Qt::Key_Right) << none << false << false << false << true
                                       << "source" << 0 << "";
        QTest::newRow("tab without a hook moves right")
            << date << int(Qt::Key_Tab) << none << false << false << false << true << "type" << 0 << "";
        // Shift-Tab can arrive as Backtab or as Tab with the Shift modifier. This row covers the
        // first form, the hook row below the second.
        QTest::newRow("shift-tab without a hook moves left")
            << type << int(Qt::Key_Backtab) << shift << false << false << false << true << "date" << 0 << "";
        // With a hook set, the bridge leaves the focus alone and passes on the hook's answer. The
        // hook in keyTable returns false, so the key counts as not consumed and date stays
        // focused.
        QTest::newRow("tab goes where the hook sends it")
            << date << int(Qt::Key_Tab) << none << false << true << false << false << "date" << 0 << "forwards";
        QTest::newRow("shift-tab goes where the hook sends it")
            << type << int(Qt::Key_Tab) << shift << false << true << false << false << "type" << 0 << "backwards";
        QTest::newRow("escape resigns") << source << int(Qt::Key_Escape) << none << false << false << false << true
                                        << "" << 0 << "";
        QTest::newRow("return opens the menu")
            << source << int(Qt::Key_Return) << none << false << false << false << true << "source" << 1 << "";
        QTest::newRow("space opens the menu")
            << source << int(Qt::Key_Space) << none << false << false << false << true << "source" << 1 << "";
        // The keypad's Enter carries KeypadModifier, which must not rule the key out as Ctrl or
        // Alt do.
        QTest::newRow("keypad enter opens the menu") << source << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false
                                                     << false << false << true << "source" << 1 << "";
        // An auto-repeated Return is still consumed, so it goes no further, but the menu count
        // stays 0.
        QTest::newRow("a held return opens nothing more")
            << source << int(Qt::Key_Return) << none << true << false << false << true << "source" << 0 << "";
        // With Ctrl held the arrow is left unaccepted and the focus stays on type, so the key
        // remains free for other handlers.
        QTest::newRow("ctrl-right is not the filters'") << type << int(Qt::Key_Right) << int(Qt::ControlModifier)
                                                        << false << false << false << false << "type" << 0 << "";
        QTest::newRow("alt-return is not the filters'") << type << int(Qt::Key_Return) << int(Qt::AltModifier) << false
                                                        << false << false << false << "type" << 0 << "";
        // Without the tracking flag this Escape would resign the focus, as in the row above; with
        // it, the key is neither consumed nor acted on.
        QTest::newRow("keys wait while a menu is open")
            << type << int(Qt::Key_Escape) << none << false << false << true << false << "type" << 0 << "";
        QTest::newRow("other keys pass") << type << int(Qt::Key_X) << none << false << false << false << false << "type"
                                         << 0 << "";
    }

    void keyTable() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, withOnTab);
        QFETCH(bool, menuTracking);
        QFETCH(bool, consumed);
        QFETCH(QString, focusedAfter);
        QFETCH(int, menus);
        QFETCH(QString, tabbed);

        FilterRow row;
        QString tabs;
        if (withOnTab) {
            // Records the direction and returns false, which the hook rows expect to see as an
            // unaccepted event.
            row.bridge.onTab = [&](bool backwards) {
                tabs = backwards ? QStringLiteral("backwards") : QStringLiteral("forwards");
                return false;
            };
        }
        QVERIFY(row.bridge.focus(BarFilterField(start)));
        row.bridge.setMenuTracking(menuTracking);
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
        // The window is never shown and gets no keys from the platform, so the event is sent
        // straight to the button.
        QCoreApplication::sendEvent(row.buttons[start], &event);
        QCOMPARE(event.isAccepted(), consumed);
        QCOMPARE(nameOf(row.bridge.focusedField()), focusedAfter);
        QCOMPARE(row.menusShown, menus);
        QCOMPARE(tabs, tabbed);
    }

    void escapeReportsNone() {
        FilterRow row;
        QSignalSpy changed(&row.bridge, &BarFilterBridge::focusedFieldChanged);
        QVERIFY(row.bridge.focus(BarFilterField::date));
        QVERIFY(row.bridge.handleKey(BarKeyPress::make(Qt::Key_Escape, Qt::NoModifier), &row.window));
        QVERIFY(!row[BarFilterField::date]->hasActiveFocus());
        QCOMPARE(row.bridge.focusedField(), std::nullopt);
        QCOMPARE(row.focusReports.last(), std::nullopt);
        // One change for focusing date and one for Escape.
        QCOMPARE(changed.count(), 2);
        // Every assignment is reported, also one that changes nothing.
        const qsizetype reports = row.focusReports.size();
        row.bridge.resign();
        QCOMPARE(row.focusReports.size(), reports + 1);
        // The signal, unlike the callback, fires only when the field really changes, so the count
        // is still 2.
        QCOMPARE(changed.count(), 2);
        // Keys reach the table only from a focused filter button of this bridge.
        QVERIFY(!row.bridge.handleKey(BarKeyPress::make(Qt::Key_Right, Qt::NoModifier), &row.window));
        // A null window is allowed and means that no filter button has the focus.
        QVERIFY(!row.bridge.handleKey(BarKeyPress::make(Qt::Key_Right, Qt::NoModifier), nullptr));
    }

    void menuContentsAndChoice() {
        FilterRow row;
        BarFilterButton* button = row[BarFilterField::date];
        button->setSelectedID(QStringLiteral("today"));
        QSignalSpy selected(button, &BarFilterButton::selected);
        bool trackingDuringMenu = false;
        // Runs inside presentMenu, while the bridge still regards the menu as open. That is the
        // only moment at which the tracking flag can be seen set.
        row.choose = [&](QMenu& menu, QAction* at) {
            trackingDuringMenu = row.bridge.isMenuTracking();
            QStringList texts;
            QStringList checked;
            for (QAction* action : menu.actions()) {
                texts << action->text();
                if (action->isChecked())
                    checked << action->data().toString();
            }
            if (texts !=
                QStringList{QStringLiteral("Any Time"), QStringLiteral("Today"), QStringLiteral("Last 7 Days")})
                qWarning() << "menu" << texts;
            // The test macros return without a value and cannot be used in a lambda that returns
            // an action. A wrong check mark or opening action therefore gives null, nothing is
            // selected, and the count of one below fails. The cast gives both return statements
            // the same type.
            if (checked != QStringList{QStringLiteral("today")} || !at || at->data().toString() != checked.first())
                return static_cast<QAction*>(nullptr);
            return menu.actions().at(2);
        };
        button->presentMenu();
        QVERIFY(trackingDuringMenu);
        QVERIFY(!row.bridge.isMenuTracking());
        QCOMPARE(selected.count(), 1);
        // The signal carries the option's id, not its title, and the button has taken over the
        // same id.
        QCOMPARE(selected.first().first().toString(), QStringLiteral("last7Days"));
        QCOMPARE(button->selectedID(), QStringLiteral("last7Days"));
        // The filter has the keyboard again.
        QVERIFY(button->hasActiveFocus());
        QCOMPARE(row.bridge.focusedField(), BarFilterField::date);
        // The current option again reports nothing.
        row.choose = [](QMenu& menu, QAction*) { return menu.actions().at(2); };
        button->presentMenu();
        // last7Days was already selected, so the count stays at 1 although the menu ran again.
        QCOMPARE(selected.count(), 1);
        // A click opens the menu at once, 4 points below the button's left end.
        button->setPosition(QPointF(40, 10));
        button->setSize(QSizeF(122, 30));
        // The local point (5, 5) in a button at (40, 10) is (45, 15) in the scene, so the event's
        // positions agree.
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(45, 15), QPointF(45, 15), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &click);
        // Two calls of presentMenu and this click make three. The press alone is enough; no
        // release is sent.
        QCOMPARE(row.menusShown, 3);
        // The left edge is x = 40, and y is 10 for the top, 30 for the height and 4 for the gap,
        // together 44.
        QCOMPARE(row.menuPosition, row.window.mapToGlobal(QPoint(40, 44)));
        // No options, no menu.
        button->setOptions({});
        button->presentMenu();
        QCOMPARE(row.menusShown, 3);
    }

    void menuTexts() {
        // A single ampersand in an action's text marks a mnemonic and would not be drawn, so the
        // title's ampersand is doubled. The id stays as it is in the action's data.
        const auto menu = BarFilterButton::buildMenu(
            {{QString(), QStringLiteral("All Apps")}, {QStringLiteral("a.b"), QStringLiteral("Salt & Pepper")}},
            QStringLiteral("a.b"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Salt && Pepper"));
        QVERIFY(!menu->actions().at(0)->isChecked());
        QVERIFY(menu->actions().at(1)->isChecked());
        // The empty id must survive as the action's data, since it is what choosing "All Apps"
        // hands back.
        QVERIFY(menu->actions().at(0)->data().toString().isEmpty());
    }

    void buttonsComeAndGo() {
        FilterRow row;
        BarFilterButton* old = row[BarFilterField::source];
        auto* newer = new BarFilterButton(row.window.contentItem());
        newer->setField(BarFilterField::source);
        newer->setBridge(&row.bridge);
        // The newer button takes over the source field while the old one still exists, as can
        // happen when a view is rebuilt.
        row.bridge.registerButton(newer);
        // Deleting the replaced button must not remove the registration of its successor. From
        // here on the row's own entry for source is dangling, so the test goes through the bridge.
        delete old;
        QCOMPARE(row.bridge.button(BarFilterField::source), newer);
        QVERIFY(row.bridge.focus(BarFilterField::source));
        // The focused button going away resigns the keyboard.
        delete newer;
        QCOMPARE(row.bridge.button(BarFilterField::source), nullptr);
        QCOMPARE(row.bridge.focusedField(), std::nullopt);
        // A field without a button cannot be focused, and the call says so by returning false.
        QVERIFY(!row.bridge.focus(BarFilterField::source));
        // A missing neighbour is not focused and the key is not consumed.
        QVERIFY(row.bridge.focus(BarFilterField::type));
        // The right neighbour of type is source, which is gone. The bridge does not skip ahead to
        // date.
        QVERIFY(!row.bridge.handleKey(BarKeyPress::make(Qt::Key_Right, Qt::NoModifier), &row.window));
        QCOMPARE(row.bridge.focusedField(), BarFilterField::type);
    }

    void accessibilityValue() {
        BarFilterButton button;
        button.setTitle(QStringLiteral("Time · Any"));
        button.setOptions(dateOptions());
        button.setSelectedID(QStringLiteral("today"));
        QCOMPARE(button.accessibilityValue(), QStringLiteral("Today"));
        // No option has this id, so the value falls back to the button's title instead of being
        // empty.
        button.setSelectedID(QStringLiteral("yesterday"));
        QCOMPARE(button.accessibilityValue(), QStringLiteral("Time · Any"));
    }
};

QUILLFEN_TEST(BarFilterControlsTest)
#include "BarFilterControlsTest.moc"
