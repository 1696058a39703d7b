/*
 * Exercises how the bar window controller moves keyboard focus between the search field, the
 * toolbar buttons and the clip strip. Most tests show a BarHarness, wait for it to become active,
 * give one control the keyboard, and then trigger an operation. Focus is visible in several
 * places: Qt's active focus item, the toolbar's current and last target, and the controller's
 * ownership queries. The tests compare these with each other, because an operation that updates
 * one and forgets another leaves keys going to the wrong control. An empty target name means that
 * no toolbar control is focused, which is the state with the keyboard on the strip.
 */
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowControllerHarness.h"
#include "UI/Toolbar/BarFilterButton.h"

#include <QTest>

Q_DECLARE_METATYPE(BarTextRange)

namespace {

// A search field that holds the keyboard of the bar's window, with a scripted selection.
struct FakeSearchField : BarSearchFieldEditor {
    QQuickWindow* barWindow;
    // Offset and length into text(). setSelectedRange overwrites it, so it also shows what the
    // controller last selected.
    BarTextRange range;
    bool marked = false;
    explicit FakeSearchField(QQuickWindow* window) : barWindow(window) {}
    QQuickWindow* window() const override { return barWindow; }
    // Constantly true, so the controller sees a field that has the keyboard without any real focus
    // change in the window.
    bool isFirstResponder() const override { return true; }
    bool makeFirstResponder() override { return true; }
    void clearFirstResponder() override {}
    // Eleven characters, so the range {6, 3} used below selects "wor".
    QString text() const override { return QStringLiteral("hello world"); }
    void setText(const QString&) override {}
    BarTextRange selectedRange() const override { return range; }
    void setSelectedRange(BarTextRange value) override { range = value; }
    bool hasMarkedText() const override { return marked; }
};

} // namespace

// The keyboard-focus operations the application asks of the bar, over the real search field and
// filter buttons of a stand-in bar view.
class BarWindowControllerFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void focusFilters_data() {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("dateButton"); // present, refuses, gone
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("focused");
        QTest::newRow("forwards: type") << false << "present" << true << "type";
        QTest::newRow("backwards: date") << true << "present" << true << "date";
        // With the date button unable to take focus, backwards gives up instead of trying another
        // filter: the result is false and nothing is focused.
        QTest::newRow("date button refuses") << true << "refuses" << false << "";
        QTest::newRow("date button gone") << true << "gone" << false << "";
        QTest::newRow("forwards unaffected by the date button") << false << "gone" << true << "type";
    }

    void focusFilters() {
        QFETCH(bool, backwards);
        QFETCH(QString, dateButton);
        QFETCH(bool, result);
        QFETCH(QString, focused);
        BarHarness bar;
        // Both properties are set before the bar is shown, so the view is already in the row's
        // state when focus is requested.
        bar.view()->setProperty("dateButtonRefuses", dateButton == QLatin1String("refuses"));
        bar.view()->setProperty("dateButtonPresent", dateButton != QLatin1String("gone"));
        QVERIFY(bar.showAndSettle());

        QCOMPARE(bar.controller->focusFilters(backwards), result);
        // The item name comes from the Qt window and the target name from the toolbar's own
        // record; both must name the same button, or be empty together after a refusal.
        QCOMPARE(bar.focusedItemName(), focused);
        QCOMPARE(bar.focusedTargetName(), focused);
        QCOMPARE(bar.controller->filterOwnsKeyboard(), result);
        // A refusal records nothing: the last target stays the search field.
        QCOMPARE(bar.controller->toolbarFocus().lastTarget(),
                 result ? *BarFocusTargets::fromName(focused) : BarFocusTarget::search);
    }

    // Tab and Shift-Tab on a filter move along the toolbar row; Esc hands the keys back.
    void filterKeysMoveTheToolbarFocus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("target");
        QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "source"
                             << "source";
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so the row has to send
        // that key rather than Key_Tab. The item column is empty because this row checks the
        // search field through the controller instead.
        QTest::newRow("shift-tab to the search field") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << ""
                                                       << "search";
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << "source"
                               << "source";
        QTest::newRow("esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << ""
                             << "";
    }

    void filterKeysMoveTheToolbarFocus() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focused);
        QFETCH(QString, target);
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        // Every row starts on the type button. From there Tab reaches source and Shift-Tab reaches
        // search, so type sits between the two.
        QVERIFY(bar.controller->focusFilters(false));
        QTest::keyClick(bar.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The search field is judged by whether it is first responder; the other rows can be
        // judged by the name of the active item, empty after Esc.
        if (target == QLatin1String("search")) {
            QVERIFY(bar.controller->searchOwnsFirstResponder());
        } else {
            QCOMPARE(bar.focusedItemName(), focused);
        }
        QCOMPARE(bar.focusedTargetName(), target);
        // A filter owns the keyboard exactly in the rows that name a focused item, so the search
        // and Esc rows both expect false.
        QCOMPARE(bar.controller->filterOwnsKeyboard(), !focused.isEmpty());
    }

    void searchFocusFollowsEditing() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        bar.controller->setSearchFocused(true);
        QCOMPARE(bar.focusedTargetName(), QStringLiteral("search"));
        QCOMPARE(bar.controller->toolbarFocus().lastTarget(), BarFocusTarget::search);
        // Ending the search clears the current target but is not meant as a move to another
        // control, so the name becomes empty.
        bar.controller->setSearchFocused(false);
        QCOMPARE(bar.focusedTargetName(), QString());

        // Search editing that ends while a filter holds the toolbar focus leaves that focus alone.
        QVERIFY(bar.controller->focusFilters(false));
        bar.controller->setSearchFocused(false);
        QCOMPARE(bar.focusedTargetName(), QStringLiteral("type"));
        QCOMPARE(bar.focusedItemName(), QStringLiteral("type"));
    }

    void focusSearchAtEnd() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        QVERIFY(!bar.controller->searchOwnsFirstResponder());
        // A saved selection is planted to show that it is not restored here: the result must be an
        // empty range at offset 11, the end of the text, not {0, 5}.
        bar.controller->searchBridge().setSavedSelection({0, 5});

        QVERIFY(bar.controller->focusSearchAtEnd());
        BarSearchFieldEditor* field = bar.controller->searchBridge().field();
        QVERIFY(field);
        QCOMPARE(field->selectedRange(), (BarTextRange{11, 0}));
        QVERIFY(bar.controller->searchOwnsFirstResponder());
        QVERIFY(!bar.controller->filterOwnsKeyboard());
        QCOMPARE(bar.focusedTargetName(), QStringLiteral("search"));
        QCOMPARE(bar.controller->toolbarFocus().lastTarget(), BarFocusTarget::search);

        // Without a field on screen there is nothing to focus, and the toolbar focus stays.
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::more);
        bar.controller->searchBridge().setField(nullptr);
        QVERIFY(!bar.controller->focusSearchAtEnd());
        QCOMPARE(bar.focusedTargetName(), QStringLiteral("more"));
    }

    // Back to the clips: the field's selection is kept unless an input method is composing.
    void returnToClips_data() {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("selection recorded") << false << true;
        QTest::newRow("composing: nothing recorded") << true << false;
    }

    void returnToClips() {
        QFETCH(bool, marked);
        QFETCH(bool, recorded);
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        FakeSearchField field(bar.window());
        field.range = {6, 3};
        field.marked = marked;
        bar.controller->searchBridge().setField(&field);
        // The target and the input mode are put into the search state by hand, so the checks after
        // returnToClips show that it resets both, whether or not text is being composed.
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::search);
        bar.store->setBarInputMode(BarInputMode::search);
        QCOMPARE(bar.controller->searchHasMarkedText(), marked);

        bar.controller->returnToClips();
        // While an input method composes, the range belongs to unfinished text, so the saved
        // selection must stay empty rather than hold {6, 3}.
        QCOMPARE(bar.controller->searchBridge().savedSelection(),
                 recorded ? std::optional(BarTextRange{6, 3}) : std::nullopt);
        QCOMPARE(bar.focusedTargetName(), QString());
        QCOMPARE(bar.store->barInputMode(), BarInputMode::cards);
    }

    // The search registration and the filter registrations report who holds the keyboard.
    void registrationsReportTheOwner() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        BarToolbarFocus& focus = bar.controller->toolbarFocus();
        // A freshly opened bar has no toolbar target, which makes the two owners reported below
        // the result of the focus calls alone.
        QVERIFY(!focus.currentTarget(bar.window()));
        QVERIFY(focus.focus(BarFocusTarget::source));
        QCOMPARE(focus.currentTarget(bar.window()), std::optional(BarFocusTarget::source));
        QVERIFY(focus.focus(BarFocusTarget::search));
        QCOMPARE(focus.currentTarget(bar.window()), std::optional(BarFocusTarget::search));
        // Search is a toolbar target but not a filter, so moving there from source must also
        // release the filter side's claim.
        QVERIFY(!bar.controller->filterOwnsKeyboard());
        QVERIFY(!bar.controller->filterBridge().focusedField());
    }

    void showAndHideTakeTheKeyboardBack() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        QVERIFY(bar.controller->focusSearchAtEnd());
        // Called while the bar is already shown. The keyboard must leave the search field at once,
        // so the checks come before the wait for the phase.
        bar.controller->show();
        QVERIFY(!bar.controller->searchOwnsFirstResponder());
        QCOMPARE(bar.focusedTargetName(), QString());
        QVERIFY(bar.waitForPhase(BarPhaseKind::shown));

        QVERIFY(bar.controller->focusFilters(true));
        // The focus is checked right after hide(), without waiting for the hidden phase: it has to
        // be dropped when hiding begins, not when it ends.
        bar.controller->hide();
        QCOMPARE(bar.focusedItemName(), QString());
        QCOMPARE(bar.focusedTargetName(), QString());
        QVERIFY(!bar.controller->filterOwnsKeyboard());
    }

    // Whichever control had the keyboard, and whether or not the bar was active when it went,
    // the next opening starts with the keyboard on the clip strip.
    void everyOpeningStartsOnTheStrip_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("clickOutside");
        // Four controls, each with two ways of hiding, give eight rows.
        for (const char* control : {"search", "type", "date", "more"}) {
            QTest::addRow("%s, click outside", control) << QString::fromLatin1(control) << true;
            QTest::addRow("%s, hidden while active", control) << QString::fromLatin1(control) << false;
        }
    }

    void everyOpeningStartsOnTheStrip() {
        QFETCH(QString, control);
        QFETCH(bool, clickOutside);
        BarHarness bar;
        // The click-outside rows depend on this setting: they never call hide(), so the bar has to
        // close by itself when it loses activation.
        bar.settings->setHideOnClickOutside(true);
        bar.view()->setProperty("moreButtonPresent", true);
        QVERIFY(bar.showAndSettle());
        QVERIFY(bar.controller->toolbarFocus().focusTarget(control));
        QCOMPARE(bar.focusedTargetName(), control);
        {
            // The other window lives only inside this block. It is destroyed once the bar is
            // hidden, so it does not compete for activation when the bar opens again.
            std::unique_ptr<OtherWindow> other;
            if (clickOutside)
                other = std::make_unique<OtherWindow>();
            else
                bar.controller->hide();
            QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
        }
        QVERIFY(bar.showAndSettle());
        // Checked after the second opening has settled, so focus restored late, when the window
        // becomes active, would be caught too.
        QCOMPARE(bar.focusedItemName(), QString());
        QCOMPARE(bar.focusedTargetName(), QString());
        QVERIFY(!bar.controller->searchOwnsFirstResponder());
        QVERIFY(!bar.controller->filterOwnsKeyboard());
    }

    // Two independent flags feed isToolbarMenuTracking, and either one is enough. Only the filter
    // bridge's flag also counts as keyboard ownership by a filter.
    void menuTracking() {
        BarHarness bar;
        QVERIFY(!bar.controller->isToolbarMenuTracking());
        bar.controller->filterBridge().setMenuTracking(true);
        QVERIFY(bar.controller->isToolbarMenuTracking());
        // An open filter menu owns the keyboard even though no button has it.
        QVERIFY(bar.controller->filterOwnsKeyboard());
        // Cleared before the other flag is set, so the next result can come only from
        // toolbarFocus.
        bar.controller->filterBridge().setMenuTracking(false);
        bar.controller->toolbarFocus().setMenuTracking(true);
        QVERIFY(bar.controller->isToolbarMenuTracking());
        QVERIFY(!bar.controller->filterOwnsKeyboard());
    }
};

QUILLFEN_TEST(BarWindowControllerFocusTest)
#include "BarWindowControllerFocusTest.moc"
