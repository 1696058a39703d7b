/*
 * Puts the key handler in one state after another and checks who ends up with a key press. A test
 * sets flags on the fake bar in a fresh Harness, sends an event, then compares the return value,
 * true meaning swallowed, with the bar's log of calls in order. Events enter by handleKey with a
 * window, by the Harness's press, or by handleEvent with the object that sees the event. The
 * modifier settings at the end need no bar and call the handler's class directly.
 */
#include "Support/TestRegistry.h"
#include "UI/Bar/BarKeyHandlerFixture.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QTest>

using namespace BarKeyFixture;

// Which keys the bar handles at all, how the key monitor's filter sees each press once, and the
// cards' click modifiers.
class BarKeyHandlerRoutingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The state column is only a name, which the test body turns into flags on the fake bar. An
    // empty log with swallowed false means the handler kept out entirely: the key goes on and the
    // bar is not called.
    void whoGetsTheKey_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::addColumn<QStringList>("log");
        const QStringList none;
        QTest::newRow("another window") << "otherWindow" << int(Qt::Key_Return) << 0 << false << none;
        QTest::newRow("no bar window") << "noWindow" << int(Qt::Key_Return) << 0 << false << none;
        QTest::newRow("resize grabber") << "resizeHandle" << int(Qt::Key_Left) << 0 << false << none;
        QTest::newRow("toolbar menu open") << "toolbarMenu" << int(Qt::Key_1) << int(ctrl) << false << none;
        // Ctrl-comma opens the settings from the clip strip, so an empty log here shows that the
        // missing key window alone stops the shortcut.
        QTest::newRow("shortcuts need the key window") << "notKey" << int(Qt::Key_Comma) << int(ctrl) << false << none;
        QTest::newRow("shortcuts wait for a filter menu")
            << "filterMenu" << int(Qt::Key_Comma) << int(ctrl) << false << none;
        QTest::newRow("Meta-Tab while composing") << "composing" << int(Qt::Key_Tab) << int(meta) << false << none;
        // This row and the next differ only in the control's answer. Either way the control is
        // asked first, and when it declines, the key goes on instead of falling through to the
        // strip, where Return would add pasteSelected to the log.
        QTest::newRow("toolbar control consumes")
            << "toolbarConsumes" << int(Qt::Key_Return) << 0 << true << QStringList{"toolbarHandleKey"};
        QTest::newRow("toolbar control lets go")
            << "toolbar" << int(Qt::Key_Return) << 0 << false << QStringList{"toolbarHandleKey"};
        // With the search as focus target, Return acts as it does on the strip and
        // toolbarHandleKey is not called. This is not the same as the search field having the
        // keyboard, where Return is left to the field.
        QTest::newRow("search target is the strip's")
            << "searchTarget" << int(Qt::Key_Return) << 0 << true << QStringList{"pasteSelected"};
        QTest::newRow("filter consumes") << "filterConsumes" << int(Qt::Key_Down) << 0 << true
                                         << QStringList{"filterHandleKey"};
        QTest::newRow("filter lets go") << "filter" << int(Qt::Key_Down) << 0 << false
                                        << QStringList{"filterHandleKey"};
        QTest::newRow("search field keeps its keys") << "search" << int(Qt::Key_Return) << 0 << false << none;
        QTest::newRow("shortcuts work in the search field")
            << "search" << int(Qt::Key_P) << int(ctrl | shift) << true << QStringList{"togglePause"};
        QTest::newRow("Quit's key equivalent from the strip")
            << "strip" << int(Qt::Key_Q) << int(ctrl) << true << QStringList{"quit"};
        QTest::newRow("Quit's key equivalent from the search field")
            << "search" << int(Qt::Key_Q) << int(ctrl) << true << QStringList{"quit"};
        // The log holds quit without toolbarHandleKey, so the key equivalent has to be decided
        // before the control is offered the key.
        QTest::newRow("Quit's key equivalent from a toolbar control")
            << "toolbar" << int(Qt::Key_Q) << int(ctrl) << true << QStringList{"quit"};
        QTest::newRow("no key equivalent while the More menu is open")
            << "toolbarMenu" << int(Qt::Key_Q) << int(ctrl) << false << none;
    }
    void whoGetsTheKey() {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, swallowed);
        QFETCH(QStringList, log);
        Harness h;
        FakeBar& bar = h.bar;
        // Flags come from comparing names, so a state that matches none of them, such as "strip",
        // leaves a bar with a window that is key and nothing else active. A misspelled state would
        // silently test that same bar.
        bar.hasWindow = state != QLatin1String("noWindow");
        bar.resizeHandleHasKeyboard = state == QLatin1String("resizeHandle");
        bar.toolbarMenuOpen = state == QLatin1String("toolbarMenu");
        bar.isKey = state != QLatin1String("notKey");
        bar.filterMenuOpen = state == QLatin1String("filterMenu");
        bar.composing = state == QLatin1String("composing");
        // The prefix covers "toolbar" and "toolbarConsumes". "toolbarMenu" shares it but has to be
        // excluded, because that state is about the open menu and not about a control holding the
        // focus.
        if (state.startsWith(QLatin1String("toolbar")) && state != QLatin1String("toolbarMenu")) {
            bar.target = BarFocusTarget::more;
            bar.toolbarConsumes = state == QLatin1String("toolbarConsumes");
        }
        if (state == QLatin1String("searchTarget")) {
            bar.target = BarFocusTarget::search;
        }
        bar.filterHasKeyboard = state.startsWith(QLatin1String("filter")) && state != QLatin1String("filterMenu");
        bar.filterConsumes = state == QLatin1String("filterConsumes");
        bar.searchHasKeyboard = state == QLatin1String("search");
        QWindow other;
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString());
        // The state "otherWindow" sets no flag; it changes only the window passed here, which
        // leaves the bar itself ready to take the key.
        QCOMPARE(h.handler->handleKey(event, state == QLatin1String("otherWindow") ? &other : &bar.window), swallowed);
        QCOMPARE(bar.log, log);
    }

    // A menu closed with Escape, a cancelled question or the Tab walk leaves the keyboard on a
    // toolbar control or a filter button: typing still goes to the search, while the keys the control
    // acts on stay its own.
    void typingSearchesFromWhicheverControlHasTheKeyboard_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fieldTakesKeyboard");
        QTest::addColumn<bool>("swallowed");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("searchText");
        // A filter button's press is offered to the toolbar first and to the filter second, so its
        // expected log starts with both calls in that order.
        const QStringList toolbar{"toolbarHandleKey"};
        const QStringList filter{"toolbarHandleKey", "filterHandleKey"};
        // Walking all the targets gives a new one its rows without further work. If it is a
        // filter, though, it must be added to isFilter here and to filterHasKeyboard in the test
        // body, or the expected log will not match.
        for (const BarFocusTarget target : BarFocusTargets::allCases()) {
            const QString name = BarFocusTargets::name(target);
            const bool isFilter =
                target == BarFocusTarget::type || target == BarFocusTarget::source || target == BarFocusTarget::date;
            // The search target counts as the strip's, so no control is asked there and these logs
            // would not apply.
            if (target == BarFocusTarget::search) {
                continue;
            }
            QTest::addRow("a letter on %s", qPrintable(name))
                << name << int(Qt::Key_R) << 0 << "r" << true << false
                << (isFilter ? filter : toolbar) + QStringList{"focusSearchAtEnd"} << "";
            // Space carries text like a letter does, yet the log has no focusSearchAtEnd: it stays
            // a key for the control to act on.
            QTest::addRow("Space on %s", qPrintable(name))
                << name << int(Qt::Key_Space) << 0 << " " << true << false << (isFilter ? filter : toolbar) << "";
        }
        QTest::newRow("Return on more") << "more" << int(Qt::Key_Return) << 0 << "\r" << true << false << toolbar << "";
        QTest::newRow("keypad Enter on more")
            << "more" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << true << false << toolbar << "";
        QTest::newRow("Shift and a letter on more") << "more" << int(Qt::Key_R) << int(shift) << "R" << true << false
                                                    << toolbar + QStringList{"focusSearchAtEnd"} << "";
        // When the field takes the keyboard, the press is let through so that the field types it.
        // When it refuses, the handler adds the text itself and must swallow the press, hence
        // "search:r" in the log and swallowed true.
        QTest::newRow("a letter on more, the field refusing the keyboard")
            << "more" << int(Qt::Key_R) << 0 << "r" << false << true
            << toolbar + QStringList{"focusSearchAtEnd", "search:r"} << "r";
        QTest::newRow("a letter on a filter, the field refusing the keyboard")
            << "date" << int(Qt::Key_G) << 0 << "g" << false << true
            << filter + QStringList{"focusSearchAtEnd", "search:g"} << "g";
        QTest::newRow("Delete on more") << "more" << int(Qt::Key_Backspace) << 0 << "\b" << true << false << toolbar
                                        << "";
        // The text is the control character for Ctrl-R: 0x52 for R, reduced to its low five bits,
        // is 0x12. A text that isn't empty is therefore not enough to count as typing.
        QTest::newRow("Ctrl and a letter on more")
            << "more" << int(Qt::Key_R) << int(ctrl) << "\x12" << true << false << toolbar << "";
    }
    void typingSearchesFromWhicheverControlHasTheKeyboard() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, fieldTakesKeyboard);
        QFETCH(bool, swallowed);
        QFETCH(QStringList, log);
        QFETCH(QString, searchText);
        Harness h;
        h.bar.target = BarFocusTargets::fromName(control);
        h.bar.filterHasKeyboard = h.bar.target == BarFocusTarget::type || h.bar.target == BarFocusTarget::source ||
                                  h.bar.target == BarFocusTarget::date;
        h.bar.searchTakesKeyboard = fieldTakesKeyboard;
        QCOMPARE(h.press(key, Qt::KeyboardModifiers(modifiers), text), swallowed);
        QCOMPARE(h.bar.log, log);
        QCOMPARE(h.store->searchText(), searchText);
        // Search mode is expected exactly in the rows whose log has focusSearchAtEnd, including
        // those where the field refuses the keyboard.
        QCOMPARE(h.store->barInputMode(),
                 log.contains(QStringLiteral("focusSearchAtEnd")) ? BarInputMode::search : BarInputMode::cards);
    }

    // Qt passes one press to the window and then onwards, so a filter on the whole application
    // meets the same event object several times. The test replays that by hand with a window, an
    // item and a plain object.
    void eachPressIsHandledOnce() {
        Harness h;
        QQuickItem item;
        QObject forwardTarget;
        // A key that goes on: the first sighting hands it to the search field, later ones pass.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a"));
        QVERIFY(!h.handler->handleEvent(&h.bar.window, &typed));
        QVERIFY(!h.handler->handleEvent(&item, &typed));
        QVERIFY(!h.handler->handleEvent(&forwardTarget, &typed));
        QCOMPARE(h.bar.log, QStringList{"focusSearchAtEnd"});

        // A new press that happens to reuse the address, time and key is new at its window.
        h.bar.log.clear();
        // The optional keeps its value inside itself, so a second emplace destroys the first event
        // and builds the next at the same address. The address comparison below makes sure the
        // test really covers that case.
        std::optional<QKeyEvent> press;
        press.emplace(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString());
        const void* address = &*press;
        QVERIFY(h.handler->handleEvent(&h.bar.window, &*press));
        press.emplace(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString());
        QCOMPARE(static_cast<const void*>(&*press), address);
        QVERIFY(h.handler->handleEvent(&h.bar.window, &*press));
        QCOMPARE(h.bar.log, (QStringList{"moveToolbarFocus:1", "moveToolbarFocus:1"}));

        // Key releases and other events go on untouched.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, {});
        QVERIFY(!h.handler->handleEvent(&h.bar.window, &release));
        QCOMPARE(h.bar.log.size(), 2);
    }

    // The two presses that must not count come first, while clickModifiers is still empty; after
    // the left press they could no longer be told apart from it. The handler returns false
    // throughout, so the click still reaches the card.
    void leftMouseDownInTheBarRemembersItsModifiers() {
        Harness h;
        QWindow other;
        const QPointF at(5, 5);
        QMouseEvent right(QEvent::MouseButtonPress, at, at, at, Qt::RightButton, Qt::RightButton, ctrl);
        QVERIFY(!h.handler->handleEvent(&h.bar.window, &right));
        QVERIFY(!h.bar.clickModifiers);
        QMouseEvent elsewhere(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, ctrl);
        QVERIFY(!h.handler->handleEvent(&other, &elsewhere));
        QVERIFY(!h.bar.clickModifiers);
        // Shift is added so that the remembered value can only come from this press and not from
        // the earlier ones with Ctrl alone.
        QMouseEvent left(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, ctrl | shift);
        QVERIFY(!h.handler->handleEvent(&h.bar.window, &left));
        QCOMPARE(h.bar.clickModifiers, std::optional<Qt::KeyboardModifiers>(ctrl | shift));
    }

    void modifierSettings_data() {
        QTest::addColumn<int>("carbon");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("included");
        QTest::newRow("Command is Ctrl") << BarAIShortcut::commandMask << int(ctrl | shift) << true;
        QTest::newRow("Option is Alt") << BarAIShortcut::optionMask << int(alt) << true;
        QTest::newRow("Control is Meta") << BarAIShortcut::controlMask << int(meta) << true;
        // Guards against matching by name: the setting's Control stands for Meta, while Qt's Ctrl
        // belongs to Command.
        QTest::newRow("Control is not Ctrl") << BarAIShortcut::controlMask << int(ctrl) << false;
        QTest::newRow("Shift") << BarAIShortcut::shiftMask << int(shift | alt) << true;
        // The setting must equal a single mask. Both Ctrl and Shift are held here, so a test bit
        // by bit would wrongly say yes. Extra held modifiers do no harm, as the Ctrl and Shift row
        // for Command shows.
        QTest::newRow("two masks are no modifier")
            << (BarAIShortcut::commandMask | BarAIShortcut::shiftMask) << int(ctrl | shift) << false;
        QTest::newRow("unknown value") << 0 << int(ctrl) << false;
    }
    void modifierSettings() {
        QFETCH(int, carbon);
        QFETCH(int, modifiers);
        QFETCH(bool, included);
        QCOMPARE(BarKeyHandler::includes(carbon, Qt::KeyboardModifiers(modifiers)), included);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
QUILLFEN_TEST(BarKeyHandlerRoutingTest)
#include "BarKeyHandlerRoutingTest.moc"
