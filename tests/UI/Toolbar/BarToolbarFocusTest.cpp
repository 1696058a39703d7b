/*
 * Checks the model that decides which toolbar control holds the keyboard: registration, wrapping
 * moves, key handling and the memory of the last control. Most tests drive it through callbacks
 * that only count calls or change plain values, so they can pass a null window; the last one sends
 * key events to real items in a window. Controls are registered first, then a move or key asks
 * candidates in turn until one accepts, and the model records that one as focused. The fake row
 * keeps its own idea of the keyboard owner, which must be set together with the model's.
 */
#include "UI/Toolbar/BarToolbarFocus.h"
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarToolbarButton.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Compares the name with each enumerator's key in the meta-object. An empty or unknown name gives
// no target, which the key table uses for "no control has the keyboard".
std::optional<BarFocusTarget> targetNamed(const QString& name) {
    for (const BarFocusTarget target : BarFocusTargets::allCases()) {
        if (QString::fromLatin1(QMetaEnum::fromType<BarFocusTarget>().valueToKey(int(target))) == name)
            return target;
    }
    return std::nullopt;
}

// The inverse of targetNamed: no target becomes an empty string, so results compare directly with
// the table's names.
QString nameOf(std::optional<BarFocusTarget> target) {
    return target ? QString::fromLatin1(QMetaEnum::fromType<BarFocusTarget>().valueToKey(int(*target))) : QString();
}

// Controls that take the keyboard unless told to refuse; `current` plays the window's keyboard owner.
struct FakeRow {
    // The callbacks registered in it capture this row's address, so the row must stay where it is
    // once a control has been added.
    BarToolbarFocus model;
    std::optional<BarFocusTarget> current;
    // Looked up when a control is asked, not when it is added, so a test may fill it after add().
    QSet<BarFocusTarget> refusing;
    // Requests in the order they were made, refused ones included.
    QList<BarFocusTarget> focusCalls;

    void add(BarFocusTarget target) {
        model.registerTarget(
            target, nullptr,
            [this, target] {
                focusCalls.append(target);
                if (refusing.contains(target))
                    return false;
                // Only the row's own owner changes here. The model has to update its focused
                // target from the returned true.
                current = target;
                return true;
            },
            [this, target](QQuickWindow*) { return current == target; });
    }
    void add(const QString& names) {
        // Names must match enumerators exactly, because the lookup result is dereferenced without
        // a check. Empty parts are dropped, so an empty list adds nothing.
        for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
            add(*targetNamed(name));
    }
    void start(const QString& name) {
        current = targetNamed(name);
        // Tells the model directly and does not call the control's focus callback, so `focusCalls`
        // stays empty and even a refusing control can be the start.
        model.didFocus(current);
    }
};

} // namespace

class BarToolbarFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Control lists are comma-separated names. An empty `start` or `focusedAfter` means that no
    // toolbar control has the keyboard, and `consumed` is what handleKey returns.
    void keyTable_data() {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("menuTracking");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("focusedAfter");

        const QString filters = QStringLiteral("search,type,source,date");
        const QString row = QStringLiteral("pinboards,newPinboard,search,type,source,date,more");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        // Date is the last of four, at index 3; one step on is 4, which wraps to 0, the search
        // field.
        QTest::newRow("tab from date wraps to search")
            << filters << ""
            << "date" << int(Qt::Key_Tab) << none << false << true << "search";
        QTest::newRow("shift-tab from search wraps to date")
            << filters << ""
            << "search" << int(Qt::Key_Tab) << shift << false << true << "date";
        // With no focused control there is no index to step from, so Tab enters at the first
        // control and Shift-Tab at the last.
        QTest::newRow("tab from the strip takes the first control")
            << row << ""
            << "" << int(Qt::Key_Tab) << none << false << true << "pinboards";
        QTest::newRow("shift-tab from the strip takes the last control")
            << row << ""
            << "" << int(Qt::Key_Tab) << shift << false << true << "more";
        QTest::newRow("tab skips a refusing control")
            << filters << "type"
            << "search" << int(Qt::Key_Tab) << none << false << true << "source";
        // When no control accepts, the key is not consumed and can still be used elsewhere.
        QTest::newRow("tab with every control refusing") << filters << "search,type,source,date"
                                                         << "" << int(Qt::Key_Tab) << none << false << false << "";
        QTest::newRow("right from type") << filters << ""
                                         << "type" << int(Qt::Key_Right) << none << false << true << "source";
        QTest::newRow("left from type") << filters << ""
                                        << "type" << int(Qt::Key_Left) << none << false << true << "search";
        // Shift reverses Tab only; with an arrow key the direction comes from the key alone.
        QTest::newRow("shift-right still moves") << filters << ""
                                                 << "type" << int(Qt::Key_Right) << shift << false << true << "source";
        QTest::newRow("right from more wraps to pinboards")
            << row << ""
            << "more" << int(Qt::Key_Right) << none << false << true << "pinboards";
        // The search field and the pinboard tabs use Left and Right themselves, so the model
        // passes them on there, while Tab still leaves the search field.
        QTest::newRow("left in the search field is the caret's")
            << filters << ""
            << "search" << int(Qt::Key_Left) << none << false << false << "search";
        QTest::newRow("right in the pinboard tabs is theirs")
            << row << ""
            << "pinboards" << int(Qt::Key_Right) << none << false << false << "pinboards";
        // Consumed with nothing focused afterwards: the keyboard has been given back, not moved to
        // a neighbour.
        QTest::newRow("down on a filter returns to the clips")
            << filters << ""
            << "source" << int(Qt::Key_Down) << none << false << true << "";
        QTest::newRow("down in the search field is left alone")
            << filters << ""
            << "search" << int(Qt::Key_Down) << none << false << false << "search";
        QTest::newRow("down in the strip is left alone") << filters << ""
                                                         << "" << int(Qt::Key_Down) << none << false << false << "";
        // Consumed without moving, so the key does not reach anything behind the filter.
        QTest::newRow("up on a filter is swallowed") << filters << ""
                                                     << "date" << int(Qt::Key_Up) << none << false << true << "date";
        QTest::newRow("up in the search field is left alone")
            << filters << ""
            << "search" << int(Qt::Key_Up) << none << false << false << "search";
        QTest::newRow("up in the strip is left alone") << filters << ""
                                                       << "" << int(Qt::Key_Up) << none << false << false << "";
        // Unlike Down, Escape is taken even when the search field has the keyboard.
        QTest::newRow("escape returns to the clips") << filters << ""
                                                     << "search" << int(Qt::Key_Escape) << none << false << true << "";
        // Ctrl, Alt and Super each turn a key that the toolbar would use into one that it leaves
        // alone.
        QTest::newRow("ctrl-tab is not the toolbar's")
            << filters << ""
            << "type" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << false << false << "type";
        QTest::newRow("alt-right is not the toolbar's")
            << filters << ""
            << "type" << int(Qt::Key_Right) << int(Qt::AltModifier) << false << false << "type";
        QTest::newRow("super-escape is not the toolbar's")
            << filters << ""
            << "type" << int(Qt::Key_Escape) << int(Qt::MetaModifier) << false << false << "type";
        // Escape would clear the focus here if the menu were closed, so the row shows that menu
        // tracking is checked before the key.
        QTest::newRow("every key is ignored while the menu is open")
            << filters << ""
            << "type" << int(Qt::Key_Escape) << none << true << false << "type";
        QTest::newRow("other keys pass") << filters << ""
                                         << "type" << int(Qt::Key_A) << none << false << false << "type";
    }

    void keyTable() {
        QFETCH(QString, registered);
        QFETCH(QString, refusing);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, menuTracking);
        QFETCH(bool, consumed);
        QFETCH(QString, focusedAfter);

        FakeRow row;
        row.add(registered);
        for (const QString& name : refusing.split(QLatin1Char(','), Qt::SkipEmptyParts))
            row.refusing.insert(*targetNamed(name));
        // The start is set after the refusals are in place; this works because starting never asks
        // the control.
        row.start(start);
        row.model.setMenuTracking(menuTracking);

        const BarKeyPress press{key, Qt::KeyboardModifiers(modifiers), false, true};
        QCOMPARE(row.model.handleKey(press, nullptr), consumed);
        QCOMPARE(nameOf(row.model.focusedTarget()), focusedAfter);
    }

    void backtabFromQtIsShiftTab() {
        // Qt delivers Shift+Tab as a key of its own, Key_Backtab. Turning it into Tab with Shift
        // held lets the model treat both directions as one key.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        const BarKeyPress press = BarKeyPress::from(event);
        QCOMPARE(press.key, int(Qt::Key_Tab));
        QVERIFY(press.hasShift());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        FakeRow row;
        row.add(QStringLiteral("search,type"));
        // Two controls are registered, so a press of Tab would have moved. Taking the release as
        // well would make each keystroke move twice.
        QVERIFY(!row.model.handleKey(BarKeyPress::from(release), nullptr));
    }

    void moveEdges() {
        FakeRow row;
        QVERIFY(!row.model.move(1, nullptr)); // nothing registered
        row.add(QStringLiteral("search,type,source,date"));
        row.start(QStringLiteral("type"));
        // A step of 0 is turned down before any control is asked, and the focus stays where it
        // was.
        QVERIFY(!row.model.move(0, nullptr));
        QVERIFY(row.focusCalls.isEmpty());
        QCOMPARE(row.model.focusedTarget(), BarFocusTarget::type);
        // Steps larger than the row wrap by their remainder.
        QVERIFY(row.model.move(5, nullptr));
        // Type is at index 1; 1 + 5 = 6, and 6 modulo 4 is 2, which is source.
        QCOMPARE(row.model.focusedTarget(), BarFocusTarget::source);
        QVERIFY(row.model.move(-6, nullptr));
        // From index 2, 2 - 6 = -4, which wraps to 0, the search field.
        QCOMPARE(row.model.focusedTarget(), BarFocusTarget::search);
    }

    void everyRefusingControlIsTriedOnce() {
        FakeRow row;
        row.add(QStringLiteral("search,type,source,date"));
        row.start(QStringLiteral("source"));
        row.refusing = {BarFocusTarget::search, BarFocusTarget::type, BarFocusTarget::source, BarFocusTarget::date};
        QVERIFY(!row.model.move(-1, nullptr));
        // Going back from source at index 2, the order is 1, 0, 3 and then 2. The start comes
        // last, so the search ends after one full round.
        const QList<BarFocusTarget> expected{BarFocusTarget::type, BarFocusTarget::search, BarFocusTarget::date,
                                             BarFocusTarget::source};
        QCOMPARE(row.focusCalls, expected);
        // A move that fails completely leaves the focused target unchanged, although every control
        // was asked.
        QCOMPARE(row.model.focusedTarget(), BarFocusTarget::source);
    }

    void recentTargetAndObservation() {
        FakeRow row;
        row.add(QStringLiteral("pinboards,search,type"));
        QSignalSpy changed(&row.model, &BarToolbarFocus::focusedTargetChanged);
        // A fresh model goes back to the search field.
        QCOMPARE(row.model.lastTarget(), BarFocusTarget::search);
        QVERIFY(row.model.focusRecent());
        QCOMPARE(row.current, BarFocusTarget::search);
        QCOMPARE(changed.count(), 1);
        // Reporting the control that is already focused is not a change, so no second signal
        // follows.
        row.model.didFocus(BarFocusTarget::search);
        QCOMPARE(changed.count(), 1);
        QVERIFY(row.model.focus(BarFocusTarget::type));
        row.model.didFocus(std::nullopt);
        // Two more changes since the first: search to type, then type to none.
        QCOMPARE(changed.count(), 3);
        // Giving up the keyboard keeps the last control for Up in the strip.
        QCOMPARE(row.model.lastTarget(), BarFocusTarget::type);
        // Neither settings nor more was added to this row, so there is no callback to ask and the
        // request fails.
        QVERIFY(!row.model.focus(BarFocusTarget::settings));
        QVERIFY(!row.model.focus(BarFocusTarget::more));
    }

    void newerViewKeepsItsRegistration() {
        BarToolbarFocus model;
        QObject oldView;
        QObject newView;
        int newFocused = 0;
        model.registerTarget(
            BarFocusTarget::more, &oldView, [] { return true; }, [](QQuickWindow*) { return false; });
        // Takes over the same target from the old view. The increment both counts the call and
        // makes the callback return true.
        model.registerTarget(
            BarFocusTarget::more, &newView, [&] { return ++newFocused > 0; }, [](QQuickWindow*) { return false; });
        // The target must be focused here, or the checks below could not show whether
        // unregistering clears the focus.
        model.didFocus(BarFocusTarget::more);
        // The owner does not match the current registration, so the call has no effect. This
        // covers an old view that is torn down after its replacement has registered.
        model.unregisterTarget(BarFocusTarget::more, &oldView);
        QVERIFY(model.isRegistered(BarFocusTarget::more));
        QCOMPARE(model.focusedTarget(), BarFocusTarget::more);
        QVERIFY(model.focus(BarFocusTarget::more));
        QCOMPARE(newFocused, 1);
        model.unregisterTarget(BarFocusTarget::more, &newView);
        QVERIFY(!model.isRegistered(BarFocusTarget::more));
        // Once the matching owner unregisters, the model may not go on naming a control it can no
        // longer reach.
        QCOMPARE(model.focusedTarget(), std::nullopt);
        // Without an owner the registration goes whoever made it.
        model.registerTarget(
            BarFocusTarget::search, &newView, [] { return true; }, [](QQuickWindow*) { return true; });
        model.unregisterTarget(BarFocusTarget::search, nullptr);
        QVERIFY(!model.isRegistered(BarFocusTarget::search));
    }

    void buttonsInAWindow() {
        QQuickWindow window;
        BarToolbarFocus model;
        // The content item is the parent of both items and deletes them with the window, except
        // the button, which the test deletes itself.
        auto* region = new BarFocusRegion(window.contentItem());
        region->setTarget(BarFocusTarget::pinboards);
        // Once it has a target and a model the item registers itself; the test never calls
        // registerTarget.
        region->setToolbarFocus(&model);
        auto* button = new BarToolbarButton(window.contentItem());
        button->setTarget(BarFocusTarget::newPinboard);
        button->setToolbarFocus(&model);
        QCOMPARE(button->side(), 26);
        QSignalSpy pressed(button, &BarToolbarButton::activated);

        QVERIFY(model.focus(BarFocusTarget::newPinboard));
        QVERIFY(button->hasActiveFocus());
        // Asks which control owns the keyboard in the given window, so a null window gives none
        // even while the button has active focus.
        QCOMPARE(model.currentTarget(&window), BarFocusTarget::newPinboard);
        QCOMPARE(model.currentTarget(nullptr), std::nullopt);

        // Held Return presses once; the repeats are swallowed.
        for (const bool repeat : {false, true, true}) {
            // The last argument marks auto-repeat: one real press, then two repeats as from a key
            // held down.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(button, &key);
            // Repeats are accepted although they do nothing, since an ignored key event would go
            // on to the parent item.
            QVERIFY(key.isAccepted());
        }
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &space);
        // One activation from the held Return and one from Space.
        QCOMPARE(pressed.count(), 2);
        QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::sendEvent(button, &ctrlReturn);
        // With Ctrl held the button neither activates nor accepts, so the key stays free for a
        // shortcut.
        QVERIFY(!ctrlReturn.isAccepted());
        QCOMPARE(pressed.count(), 2);

        // Shift-Tab from the button reaches the tabs region; Esc there hands the keyboard back.
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::sendEvent(button, &backtab);
        QVERIFY(region->hasActiveFocus());
        // The new-pinboard button is second in the row, so one step back is the pinboards region,
        // and the model agrees with the window's real focus.
        QCOMPARE(model.focusedTarget(), BarFocusTarget::pinboards);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(region, &escape);
        QVERIFY(!region->hasActiveFocus());
        QCOMPARE(model.focusedTarget(), std::nullopt);
        // Handing the keyboard back clears the focused target but not the remembered one.
        QCOMPARE(model.lastTarget(), BarFocusTarget::pinboards);

        // A view that goes away leaves the row and gives up the keyboard.
        QVERIFY(model.focus(BarFocusTarget::newPinboard));
        // Deleting the item is enough to unregister it; there is no separate call to make first.
        delete button;
        QVERIFY(!model.isRegistered(BarFocusTarget::newPinboard));
        QCOMPARE(model.focusedTarget(), std::nullopt);
        QVERIFY(!model.focusRecent()); // the last control that took the keyboard is gone
        // Only the region is left and nothing is focused, so a step forward enters at it.
        QVERIFY(model.move(1, &window));
        QVERIFY(region->hasActiveFocus());
    }
};

// The class has Q_OBJECT in a source file, so its generated moc code is included right after the
// registration.
QUILLFEN_TEST(BarToolbarFocusTest)
#include "BarToolbarFocusTest.moc"
