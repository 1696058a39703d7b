/*
 * Runs key presses through the handler and checks what they do to the clip strip, the search and
 * the browser strip. The tables compare the return value and the fake bar's log for single
 * presses, while the other tests follow several presses in a row and read selection, search text
 * and input mode from the store. The Harness starts on the clip strip with three clips and the
 * first selected; showBrowser switches it to pages. Time is the Harness's own now, which tests
 * move by hand to step past the pause after a cleared search.
 */
#include "Support/TestRegistry.h"
#include "UI/Bar/BarKeyHandlerFixture.h"

#include <QTest>

using namespace BarKeyFixture;

// The bar's key tables: command shortcuts, quick paste, the clip and browser strips' keys and typing
// into the search.
class BarKeyHandlerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // addKeyColumns declares the columns this table shares with the browser's, so the values in a
    // row must keep its order: key, modifiers, repeat, swallowed, log. Swallowed with an empty log
    // means the key is kept from going further but does nothing.
    void clipTable_data() {
        addKeyColumns();
        const QStringList none;
        QTest::newRow("Return pastes") << int(Qt::Key_Return) << 0 << false << true << QStringList{"pasteSelected"};
        QTest::newRow("keypad Enter pastes")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << QStringList{"pasteSelected"};
        // A repeat is swallowed rather than passed on, so holding the key neither pastes again nor
        // reaches anything behind the handler.
        QTest::newRow("held Return pastes once") << int(Qt::Key_Return) << 0 << true << true << none;
        QTest::newRow("Alt-Return goes on") << int(Qt::Key_Return) << int(alt) << false << false << none;
        QTest::newRow("Ctrl-Return asks AI")
            << int(Qt::Key_Return) << int(ctrl) << false << true << QStringList{"askAI"};
        QTest::newRow("Ctrl-keypad Enter asks AI")
            << int(Qt::Key_Enter) << int(ctrl | Qt::KeypadModifier) << false << true << QStringList{"askAI"};
        QTest::newRow("held Ask AI shortcut asks once") << int(Qt::Key_Return) << int(ctrl) << true << true << none;
        QTest::newRow("Tab to the toolbar")
            << int(Qt::Key_Tab) << 0 << false << true << QStringList{"moveToolbarFocus:1"};
        // Qt reports Shift-Tab as Key_Backtab with Shift, not as Key_Tab, so a handler that looked
        // only for Key_Tab would miss it.
        QTest::newRow("Shift-Tab back") << int(Qt::Key_Backtab) << int(shift) << false << true
                                        << QStringList{"moveToolbarFocus:-1"};
        QTest::newRow("Ctrl-C copies") << int(Qt::Key_C) << int(ctrl) << false << true << QStringList{"copySelected"};
        // Modifiers have to match exactly here: an added Shift makes this a different key, which
        // the strip doesn't know and lets go.
        QTest::newRow("Ctrl-Shift-C goes on") << int(Qt::Key_C) << int(ctrl | shift) << false << false << none;
        QTest::newRow("Up to the toolbar") << int(Qt::Key_Up) << 0 << false << true << QStringList{"focusRecent"};
        QTest::newRow("Down is swallowed") << int(Qt::Key_Down) << 0 << false << true << none;
        QTest::newRow("Space previews") << int(Qt::Key_Space) << 0 << false << true << QStringList{"preview:one"};
        QTest::newRow("held Space") << int(Qt::Key_Space) << 0 << true << true << none;
        // Forward Delete works alone, while Backspace needs Ctrl, because plain Backspace also
        // edits the search. With either key, Alt turns the undoable deletion into a permanent one.
        QTest::newRow("Forward Delete") << int(Qt::Key_Delete) << 0 << false << true << QStringList{"delete:undoable"};
        QTest::newRow("Alt-Forward Delete")
            << int(Qt::Key_Delete) << int(alt) << false << true << QStringList{"delete:permanently"};
        QTest::newRow("Ctrl-Delete") << int(Qt::Key_Backspace) << int(ctrl) << false << true
                                     << QStringList{"delete:undoable"};
        QTest::newRow("Ctrl-Alt-Delete") << int(Qt::Key_Backspace) << int(ctrl | alt) << false << true
                                         << QStringList{"delete:permanently"};
        QTest::newRow("Ctrl-Left section")
            << int(Qt::Key_Left) << int(ctrl) << false << true << QStringList{"moveBarSection:-1"};
        QTest::newRow("Ctrl-Right section")
            << int(Qt::Key_Right) << int(ctrl) << false << true << QStringList{"moveBarSection:1"};
        QTest::newRow("Meta-Tab section")
            << int(Qt::Key_Tab) << int(meta) << false << true << QStringList{"moveBarSection:1"};
        QTest::newRow("Meta-Shift-Tab section")
            << int(Qt::Key_Backtab) << int(meta | shift) << false << true << QStringList{"moveBarSection:-1"};
        QTest::newRow("Ctrl-comma settings")
            << int(Qt::Key_Comma) << int(ctrl) << false << true << QStringList{"showSettings"};
        QTest::newRow("Ctrl-Shift-S settings")
            << int(Qt::Key_S) << int(ctrl | shift) << false << true << QStringList{"showSettings"};
        QTest::newRow("Ctrl-Shift-P pause")
            << int(Qt::Key_P) << int(ctrl | shift) << false << true << QStringList{"togglePause"};
        QTest::newRow("Ctrl-Shift-F filters")
            << int(Qt::Key_F) << int(ctrl | shift) << false << true << QStringList{"focusBarFilters:0"};
        QTest::newRow("Ctrl-F search") << int(Qt::Key_F) << int(ctrl) << false << true
                                       << QStringList{"focusSearchAtEnd"};
        QTest::newRow("Ctrl-Z with nothing to undo") << int(Qt::Key_Z) << int(ctrl) << false << false << none;
        // The handler moves the keyboard to the field and then returns false, so the same press
        // goes on and the field types the letter. Swallowing it would lose the first character of
        // the search.
        QTest::newRow("letter goes to the search field")
            << int(Qt::Key_A) << 0 << false << false << QStringList{"focusSearchAtEnd"};
        QTest::newRow("Alt-letter types too")
            << int(Qt::Key_A) << int(alt) << false << false << QStringList{"focusSearchAtEnd"};
        // Alt still counts as typing but Ctrl does not, so an unknown Ctrl combination leaves the
        // search alone.
        QTest::newRow("Ctrl-letter goes on") << int(Qt::Key_K) << int(ctrl) << false << false << none;
        QTest::newRow("function key goes on") << int(Qt::Key_F5) << 0 << false << false << none;
    }
    // Builds a new Harness for each row, so no row sees the selection or log of another.
    void clipTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, swallowed);
        QFETCH(QStringList, log);
        Harness h;
        const auto flags = Qt::KeyboardModifiers(modifiers);
        QCOMPARE(h.press(key, flags, letter(key, flags), repeat), swallowed);
        QCOMPARE(h.bar.log, log);
    }

    // The selection starts at clip 1: two steps right reach 3 and one step left returns to 2. The
    // result is read from the store, as these moves are its state.
    void arrowsMoveTheSelectionAndCommandFMakesSearchTheMode() {
        Harness h;
        QVERIFY(h.press(Qt::Key_Right));
        QVERIFY(h.press(Qt::Key_Right));
        QCOMPARE(h.store->selectedID(), clipID(3));
        QVERIFY(h.press(Qt::Key_Left));
        QCOMPARE(h.store->selectedID(), clipID(2));

        // Ctrl-F swallows only when the field took the keyboard.
        h.bar.searchTakesKeyboard = false;
        // The mode changes even though the press is let go: with the field refusing, later typing
        // is still meant for the search.
        QVERIFY(!h.press(Qt::Key_F, ctrl));
        QCOMPARE(h.store->barInputMode(), BarInputMode::search);
    }

    void spaceClosesAVisiblePreview() {
        Harness h;
        h.bar.previewVisible = true;
        QVERIFY(h.press(Qt::Key_Space, {}, QStringLiteral(" ")));
        QCOMPARE(h.bar.log, QStringList{"closePreview"});

        h.bar.log.clear();
        // With no clip selected there is nothing to preview, but Space is still swallowed and does
        // not start a search.
        h.store->setSelectedID(std::nullopt);
        QVERIFY(h.press(Qt::Key_Space, {}, QStringLiteral(" ")));
        QVERIFY(h.bar.log.isEmpty());
    }

    void commandZUndoesADeletion() {
        Harness h;
        // Dereferences the selected item, so this relies on the new Harness having a selection.
        // Going to the store directly keeps the test on undo alone: three clips become two, and
        // Ctrl-Z brings back the third.
        h.store->deleteItems({*h.store->selectedItem()}, BarSource::history(), false);
        QCOMPARE(h.store->visibleItems().size(), 2);
        QVERIFY(h.press(Qt::Key_Z, ctrl));
        QCOMPARE(h.store->visibleItems().size(), 3);
        // Nothing left to undo: the key goes on.
        QVERIFY(!h.press(Qt::Key_Z, ctrl));
    }

    // One press undoes one layer, in a fixed order: the multiple selection, the search text, the
    // filter, and last the bar itself. All of them are set up at once, so a press that cleared two
    // layers would fail the checks after it.
    void escapeClearsOneThingAtATime() {
        Harness h;
        ClipSearchFilter filter;
        filter.type = ClipType::text;
        h.store->setSearchFilter(filter);
        h.store->setSearchText(QStringLiteral("o"));
        h.store->setBarInputMode(BarInputMode::search);
        h.store->replaceSelection({clipID(1), clipID(2)});
        // Clip 2 is made the selected one so that two outcomes can be told apart: dropping the
        // multiple selection keeps clip 2, while clearing the search goes back to clip 1.
        h.store->setSelectedID(clipID(2));
        QCOMPARE(h.store->multiSelectedIDs().size(), 2);

        QVERIFY(h.press(Qt::Key_Escape));
        QVERIFY(h.store->multiSelectedIDs().isEmpty());
        QCOMPARE(h.store->selectedID(), clipID(2));
        QCOMPARE(h.store->searchText(), QStringLiteral("o"));

        // Moves the clock so that clearedAt can equal now only if this second press recorded it.
        h.now.secondsSinceReferenceDate += 1;
        QVERIFY(h.press(Qt::Key_Escape));
        QCOMPARE(h.store->searchText(), QString());
        QCOMPARE(h.store->selectedID(), clipID(1));
        QCOMPARE(h.bar.clearedAt, h.now);
        QCOMPARE(h.store->searchFilter(), filter);

        QVERIFY(h.press(Qt::Key_Escape));
        QCOMPARE(h.store->searchFilter(), ClipSearchFilter{});
        // The log is still empty after three presses, so everything up to here happened in the
        // store and the bar was not asked to do anything.
        QVERIFY(h.bar.log.isEmpty());

        QVERIFY(h.press(Qt::Key_Escape));
        QCOMPARE(h.bar.log, QStringList{"hideBar"});
        // Unlike clearing the search from the field, Escape leaves the field's mode alone.
        QCOMPARE(h.store->barInputMode(), BarInputMode::search);
    }

    // Pressing Delete repeatedly to empty the search must not run on into the selected clip. The
    // handler notes the time the text became empty in clearedAt, and a Delete too soon after it is
    // swallowed without effect.
    void deleteRightAfterTheSearchEmptiedDeletesNothing_data() {
        QTest::addColumn<bool>("clearedByEscape");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("Delete emptied, at once") << false << 0.2 << false << false;
        // 0.55 and 0.65 lie on either side of the 0.6 s limit and keep clear of the exact value,
        // where rounding could decide the result.
        QTest::newRow("Delete emptied, within 0.6 s") << false << 0.55 << false << false;
        QTest::newRow("Delete emptied, after 0.6 s") << false << 0.65 << false << true;
        // Five seconds is far past the limit, so only the repeat flag can hold this one back: a
        // key held down since the search emptied must be released first.
        QTest::newRow("Delete emptied, held on") << false << 5.0 << true << false;
        QTest::newRow("Escape emptied, at once") << true << 0.3 << false << false;
        QTest::newRow("Escape emptied, later") << true << 1.0 << false << true;
    }
    void deleteRightAfterTheSearchEmptiedDeletesNothing() {
        QFETCH(bool, clearedByEscape);
        QFETCH(double, after);
        QFETCH(bool, repeat);
        QFETCH(bool, deletes);
        Harness h;
        // With the field refusing the keyboard, the handler removes the "x" itself. Otherwise
        // Backspace would be passed on and the text would stay, as no real field is at work here.
        h.bar.searchTakesKeyboard = false;
        h.store->setSearchText(QStringLiteral("x"));
        QVERIFY(h.press(clearedByEscape ? Qt::Key_Escape : Qt::Key_Backspace));
        QCOMPARE(h.store->searchText(), QString());
        QCOMPARE(h.bar.clearedAt, h.now);
        h.bar.log.clear();

        h.now.secondsSinceReferenceDate += after;
        // The press is swallowed whether or not it deletes, so only the log shows the difference.
        QVERIFY(h.press(Qt::Key_Backspace, {}, QString(), repeat));
        QCOMPARE(h.bar.log, deletes ? QStringList{"delete:undoable"} : QStringList());
    }

    void deleteEditsTheSearchText() {
        Harness h;
        // The field takes the keyboard and deletes the character itself.
        h.store->setSearchText(QStringLiteral("ab"));
        // False means the press goes on to the field. Nothing here plays the field's part, so the
        // store's text stays "ab".
        QVERIFY(!h.press(Qt::Key_Backspace));
        QCOMPARE(h.store->barInputMode(), BarInputMode::search);
        QCOMPARE(h.store->searchText(), QStringLiteral("ab"));

        // Otherwise the last user-perceived character goes, however many code units it has.
        h.bar.searchTakesKeyboard = false;
        // Three code units but two visible characters: "a", then "e" with a combining accent. One
        // Backspace must leave "a"; removing a single code unit would leave "ae".
        h.store->setSearchText(QStringLiteral("ae\u0301"));
        QVERIFY(h.press(Qt::Key_Backspace));
        QCOMPARE(h.store->searchText(), QStringLiteral("a"));
        // The text is shorter but not empty, so no clearing time is noted and the pause before
        // deleting clips does not begin.
        QVERIFY(h.bar.clearedAt < h.now);
    }

    void typingFallsBackToTheSearchText() {
        Harness h;
        // With the field refusing, the handler appends the text itself and swallows the press,
        // where it would otherwise let it through.
        h.bar.searchTakesKeyboard = false;
        QVERIFY(h.press(Qt::Key_A, {}, QStringLiteral("a")));
        QVERIFY(h.press(Qt::Key_A, shift, QStringLiteral("A")));
        QCOMPARE(h.store->searchText(), QStringLiteral("aA"));
        QCOMPARE(h.store->barInputMode(), BarInputMode::search);
        // A key that types a control character is swallowed once search mode took it, but adds nothing.
        QVERIFY(h.press(Qt::Key_A, alt, QStringLiteral("a\u0001")));
        // The text is refused as a whole. Dropping only its control character would have left the
        // "a" before it and given "aAa".
        QCOMPARE(h.store->searchText(), QStringLiteral("aA"));
    }

    // The first two columns are the user's settings, the key columns what is pressed. In these
    // rows the scan code of a digit in the number row is the digit plus 9, so 3 has 12 and 9 has
    // 18.
    void quickPaste_data() {
        QTest::addColumn<int>("quickModifier");
        QTest::addColumn<int>("plainModifier");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<bool>("searchHasKeyboard");
        QTest::addColumn<QStringList>("log");
        const int command = BarAIShortcut::commandMask;
        const int shiftMask = BarAIShortcut::shiftMask;
        const int option = BarAIShortcut::optionMask;
        const int control = BarAIShortcut::controlMask;
        QTest::newRow("Ctrl-3 as copied") << command << shiftMask << int(Qt::Key_3) << int(ctrl) << 12 << false
                                          << QStringList{"pasteItem:three:copied"};
        // Shift turns the 3 into a number sign, so the key no longer names the digit. Scan code
        // 12, the same as for plain Ctrl-3, still does.
        QTest::newRow("Ctrl-Shift-3 as plain text")
            << command << shiftMask << int(Qt::Key_NumberSign) << int(ctrl | shift) << 12 << false
            << QStringList{"pasteItem:three:plain"};
        // 88 does not fit the number row's count, so here the digit has to come from the key
        // itself.
        QTest::newRow("keypad 2") << command << shiftMask << int(Qt::Key_2) << int(ctrl | Qt::KeypadModifier) << 88
                                  << false << QStringList{"pasteItem:two:copied"};
        // Ctrl alone satisfies both settings at once, and pasting as copied wins.
        QTest::newRow("same modifier for both: as copied")
            << command << command << int(Qt::Key_1) << int(ctrl) << 10 << false << QStringList{"pasteItem:one:copied"};
        // Only three clips are visible. The press is swallowed all the same, so a digit too high
        // pastes nothing and types nothing.
        QTest::newRow("beyond the visible clips")
            << command << shiftMask << int(Qt::Key_9) << int(ctrl) << 18 << false << QStringList();
        // Quick paste comes before the field, unlike Return, which the field keeps when it has the
        // keyboard.
        QTest::newRow("while the search field has the keyboard")
            << command << shiftMask << int(Qt::Key_2) << int(ctrl) << 11 << true << QStringList{"pasteItem:two:copied"};
        QTest::newRow("Alt as the quick-paste modifier")
            << option << control << int(Qt::Key_1) << int(alt) << 10 << false << QStringList{"pasteItem:one:copied"};
        QTest::newRow("Alt-Meta as plain text") << option << control << int(Qt::Key_1) << int(alt | meta) << 10 << false
                                                << QStringList{"pasteItem:one:plain"};
    }
    void quickPaste() {
        QFETCH(int, quickModifier);
        QFETCH(int, plainModifier);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, scanCode);
        QFETCH(bool, searchHasKeyboard);
        QFETCH(QStringList, log);
        Harness h(quickModifier, plainModifier);
        h.bar.searchHasKeyboard = searchHasKeyboard;
        // All rows expect the press to be swallowed, so the table has no column for it.
        QVERIFY(h.press(key, Qt::KeyboardModifiers(modifiers), {}, false, quint32(scanCode)));
        QCOMPARE(h.bar.log, log);
    }

    void digitsWithoutTheModifierAreTyped() {
        Harness h;
        // Scan code 12 names the digit 3, but without the quick-paste modifier it must not paste:
        // the press goes to the search like a letter.
        QVERIFY(!h.press(Qt::Key_3, {}, QStringLiteral("3"), false, 12));
        QCOMPARE(h.bar.log, QStringList{"focusSearchAtEnd"});
    }

    // The focused column comes after the shared ones, so a row ends with the page that has the
    // focus before the press.
    void browserTable_data() {
        addKeyColumns();
        QTest::addColumn<QString>("focused");
        const QStringList none;
        const QString p2 = QStringLiteral("p2");
        QTest::newRow("Return pastes the pages")
            << int(Qt::Key_Return) << 0 << false << true << QStringList{"pasteSelected"} << p2;
        QTest::newRow("Ctrl-C copies them")
            << int(Qt::Key_C) << int(ctrl) << false << true << QStringList{"copySelected"} << p2;
        // On the clip strip Space opens a preview. Here it is kept from typing a blank into the
        // search and does nothing more.
        QTest::newRow("Space only swallows") << int(Qt::Key_Space) << 0 << false << true << none << p2;
        QTest::newRow("Ctrl-A selects all")
            << int(Qt::Key_A) << int(ctrl) << false << true << QStringList{"selectAll"} << p2;
        QTest::newRow("Ctrl-Shift-A too")
            << int(Qt::Key_A) << int(ctrl | shift) << false << true << QStringList{"selectAll"} << p2;
        QTest::newRow("Ctrl-R reads again")
            << int(Qt::Key_R) << int(ctrl) << false << true << QStringList{"refresh"} << p2;
        QTest::newRow("A types") << int(Qt::Key_A) << 0 << false << false << QStringList{"focusSearchAtEnd"} << p2;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << false << true << QStringList{"selectPage:p1:0"} << p2;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << false << true << QStringList{"selectPage:p3:0"} << p2;
        // The ends do not wrap: Left on p1 selects p1 again, and Right on p3 selects p3.
        QTest::newRow("Left on the first page stays")
            << int(Qt::Key_Left) << 0 << false << true << QStringList{"selectPage:p1:0"} << "p1";
        QTest::newRow("Right on the last page stays")
            << int(Qt::Key_Right) << 0 << false << true << QStringList{"selectPage:p3:0"} << "p3";
        // Without a focused page there is nothing to step from, so even Right lands on p1 and not
        // on p2.
        QTest::newRow("no focused page: the first")
            << int(Qt::Key_Right) << 0 << false << true << QStringList{"selectPage:p1:0"} << QString();
        QTest::newRow("Ctrl-Left section")
            << int(Qt::Key_Left) << int(ctrl) << false << true << QStringList{"moveBarSection:-1"} << p2;
        // Swallowed on purpose of the table even with nothing to undo, whereas the clip strip lets
        // Ctrl-Z go on in that case.
        QTest::newRow("Ctrl-Z swallowed") << int(Qt::Key_Z) << int(ctrl) << false << true << none << p2;
        // The delete keys are swallowed with an empty log in this row and the next two: they
        // remove clips, and pages are not theirs to delete.
        QTest::newRow("Delete with no search") << int(Qt::Key_Backspace) << 0 << false << true << none << p2;
        QTest::newRow("Ctrl-Delete") << int(Qt::Key_Backspace) << int(ctrl) << false << true << none << p2;
        QTest::newRow("Forward Delete") << int(Qt::Key_Delete) << 0 << false << true << none << p2;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << false << true << none << p2;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << false << true << QStringList{"focusRecent"} << p2;
    }
    void browserTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, swallowed);
        QFETCH(QStringList, log);
        QFETCH(QString, focused);
        Harness h;
        h.showBrowser();
        // An empty name in the row becomes no focused page at all, which is different from a page
        // with an empty name.
        h.bar.focusedPage = focused.isEmpty() ? std::nullopt : std::optional(focused);
        const auto flags = Qt::KeyboardModifiers(modifiers);
        QCOMPARE(h.press(key, flags, letter(key, flags), repeat), swallowed);
        QCOMPARE(h.bar.log, log);
    }

    void browserEscapeAndQuickPaste() {
        Harness h;
        h.showBrowser();
        // Two selected pages and a search text give Escape two layers to undo before it may hide
        // the bar, the same one-at-a-time order as for clips.
        h.bar.selectedPages = 2;
        h.store->setSearchText(QStringLiteral("docs"));
        QVERIFY(h.press(Qt::Key_Escape));
        QVERIFY(h.press(Qt::Key_Escape));
        QVERIFY(h.press(Qt::Key_Escape));
        QCOMPARE(h.bar.log, (QStringList{"selectFirstPage", "clearBarSearch", "hideBar"}));

        h.bar.log.clear();
        QVERIFY(h.press(Qt::Key_2, ctrl, {}, false, 11));
        // There are three pages, so Ctrl-4 points past the end: it is swallowed, and the log keeps
        // only the paste of p2.
        QVERIFY(h.press(Qt::Key_4, ctrl, {}, false, 13));
        QCOMPARE(h.bar.log, QStringList{"pastePages:p2"});
    }
};

// As the class is declared in this .cpp file, its moc output has to be included below it.
QUILLFEN_TEST(BarKeyHandlerTest)
#include "BarKeyHandlerTest.moc"
