/*
 * Checks how a search field's bridge and coordinator share the keyboard, the selection and the
 * text. The bridge is tested alone against a fake field of plain values, so clamping and refusals
 * need no real focus. The coordinator is tested over a real QML text input, with composition
 * forced by a flag. In both setups the field is attached first; the bridge records a selection
 * when the keyboard leaves and puts it back when focus returns. One test adds the toolbar focus
 * model, so that Tab travels from the input through the coordinator's signal to another control
 * and back.
 */
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarSearchFieldCoordinator.h"
#include "UI/Toolbar/BarToolbarFocus.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// A field whose window, keyboard status, text, selection and composition the test sets.
class FakeField : public BarSearchFieldEditor {
public:
    QQuickWindow* win = nullptr;
    // Whether the field holds the keyboard. Tests also set it directly to stand for a field that
    // is already being edited.
    bool first = false;
    bool refuses = false;
    QString content;
    BarTextRange selection;
    bool composing = false;
    // Counts refused requests too, so a test can prove that a field already being edited was not
    // asked again.
    int focusRequests = 0;

    QQuickWindow* window() const override { return win; }
    bool isFirstResponder() const override { return first; }
    bool makeFirstResponder() override {
        ++focusRequests;
        // A refusal also clears `first`, even if the field held the keyboard before the request.
        first = !refuses;
        return first;
    }
    void clearFirstResponder() override { first = false; }
    QString text() const override { return content; }
    void setText(const QString& text) override { content = text; }
    BarTextRange selectedRange() const override { return selection; }
    // Stored as given, without clamping to the text, so a range past the end shows up in a
    // comparison instead of being corrected here.
    void setSelectedRange(BarTextRange range) override { selection = range; }
    bool hasMarkedText() const override { return composing; }
};

// A coordinator whose input method the test can put into composition.
class ComposingCoordinator : public BarSearchFieldCoordinator {
public:
    bool composing = false;
    // The flag can only add composition: when it is false the real input's own state decides.
    bool hasMarkedText() const override { return composing || BarSearchFieldCoordinator::hasMarkedText(); }
};

// A real text input in an unshown window, driven by a coordinator over a bridge.
struct InputHarness {
    // Members are destroyed in reverse order: the coordinator and bridge go before the input they
    // point to, and the input goes before its window and the engine that created it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> input;
    BarSearchFieldBridge bridge;
    ComposingCoordinator coordinator;

    InputHarness() {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextInput { width: 200; height: 20 }", QUrl());
        // create() hands ownership to the caller, and the visual parent set next does not take it
        // over, so the unique_ptr is what deletes the input.
        input.reset(qobject_cast<QQuickItem*>(component.create()));
        // Without a parent inside the window's scene the input would belong to no window and could
        // not take active focus.
        input->setParentItem(window.contentItem());
        coordinator.setBridge(&bridge);
        coordinator.setFieldItem(input.get());
    }
    void select(int start, int end) {
        // `select` is reached by name through the meta-object. It takes two positions, not a
        // position and a length: select(2, 5) is the range {2, 3}.
        QMetaObject::invokeMethod(input.get(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
};

} // namespace

// Each test function and each data row builds its own bridge and field, so no focus or saved
// selection carries over between them.
class BarSearchFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The saved range is fitted to the current text: the location is held to the text's length,
    // then the length to what remains after it.
    void focusRestoresTheSelection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("savedLocation"); // -1: nothing recorded yet
        QTest::addColumn<int>("savedLength");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::newRow("first focus puts the caret at the end") << "clipboard" << -1 << 0 << 9 << 0;
        QTest::newRow("recorded selection comes back") << "abcdefgh" << 2 << 3 << 2 << 3;
        // Location 5 is held to 3, the length of "abc", which leaves nothing to select, so the
        // result is a caret at 3.
        QTest::newRow("text shortened past the selection") << "abc" << 5 << 2 << 3 << 0;
        // From location 2 only two of the four letters remain, so the length 5 becomes 2.
        QTest::newRow("selection cut at the end") << "abcd" << 2 << 5 << 2 << 2;
        // The emoji is a surrogate pair, so the text is three units long and two remain after "a".
        // Counting code points would give a length of 1 and split the pair.
        QTest::newRow("emoji counted in UTF-16 units") << QString::fromUtf8("a\xF0\x9F\x98\x80") << 1 << 9 << 1 << 2;
    }

    void focusRestoresTheSelection() {
        QFETCH(QString, text);
        QFETCH(int, savedLocation);
        QFETCH(int, savedLength);
        QFETCH(int, location);
        QFETCH(int, length);
        QQuickWindow window;
        FakeField field;
        field.win = &window;
        field.content = text;
        BarSearchFieldBridge bridge;
        bridge.setField(&field);
        // With -1 the bridge keeps no saved range at all, which is a different case from a saved
        // caret at 0.
        if (savedLocation >= 0)
            bridge.setSavedSelection({savedLocation, savedLength});
        QVERIFY(bridge.focusPreservingSelection());
        QCOMPARE(field.selection, (BarTextRange{location, length}));
        QVERIFY(bridge.ownsFocus(&window));
        // A null window is never the owner, even while the field holds the keyboard.
        QVERIFY(!bridge.ownsFocus(nullptr));
    }

    // The steps share one bridge and one field and build on each other, so their order matters,
    // above all for the request count.
    void focusEdges() {
        QQuickWindow window;
        BarSearchFieldBridge bridge;
        QVERIFY(!bridge.focusPreservingSelection()); // no field
        auto field = std::make_unique<FakeField>();
        field->content = QStringLiteral("abcdefgh");
        bridge.setField(field.get());
        QVERIFY(!bridge.focusPreservingSelection()); // no window
        field->win = &window;
        field->refuses = true;
        QVERIFY(!bridge.focusPreservingSelection());
        // A refused request must not touch the selection, which is still the default range.
        QCOMPARE(field->selection, BarTextRange{});
        // An editing field keeps its caret.
        field->refuses = false;
        field->first = true;
        field->selection = {4, 0};
        // A saved range that differs from the live caret, so a wrongly applied restore would show.
        bridge.setSavedSelection({1, 1});
        QVERIFY(bridge.focusPreservingSelection());
        // The one request is the refused one above. For a field that is already editing the bridge
        // reports success without asking again.
        QCOMPARE(field->focusRequests, 1);
        QCOMPARE(field->selection, (BarTextRange{4, 0}));
        // A field that has gone leaves the bridge empty-handed.
        field.reset();
        // The field was destroyed without releaseField(), so the bridge must no longer point to
        // it.
        QVERIFY(!bridge.focusPreservingSelection());
        // Neither call returns anything to check; the test is that they do nothing harmful without
        // a field.
        bridge.resign();
        bridge.rememberSelection();
    }

    void rememberAndResign() {
        QQuickWindow window;
        FakeField field;
        field.win = &window;
        field.content = QStringLiteral("abcdefgh");
        field.selection = {2, 3};
        BarSearchFieldBridge bridge;
        bridge.setField(&field);
        // Not editing: resign changes nothing.
        bridge.resign();
        QCOMPARE(bridge.savedSelection(), std::nullopt);
        field.first = true;
        // While editing, resign does two things: it records the selection, then gives up the
        // keyboard.
        bridge.resign();
        QVERIFY(!field.first);
        QCOMPARE(bridge.savedSelection(), (BarTextRange{2, 3}));
        // Composition is never recorded.
        field.composing = true;
        field.selection = {7, 0};
        bridge.rememberSelection();
        // The earlier range survives: composition neither overwrites it with {7, 0} nor clears it.
        QCOMPARE(bridge.savedSelection(), (BarTextRange{2, 3}));
        // A replaced field is not released by the old one.
        FakeField newer;
        bridge.setField(&newer);
        // Release goes by identity, so a late call for the old field cannot detach its successor.
        bridge.releaseField(&field);
        QCOMPARE(bridge.field(), &newer);
    }

    // `request` names the one signal expected, empty for none, and `handled` is what handleKey
    // returns. `recorded` tells whether the bridge holds a selection afterwards: it does when the
    // keyboard goes to a neighbour or the clips, but not after submit or cancel.
    void commands_data() {
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("recorded");
        // QTest matches a value's type to its column exactly, so enum values are converted to int
        // throughout.
        const int none = Qt::NoModifier;
        // The text is "abcdefgh".
        QTest::newRow("return submits") << 3 << 3 << false << int(Qt::Key_Return) << none << true << "submit" << false;
        QTest::newRow("keypad enter submits")
            << 3 << 3 << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << "submit" << false;
        QTest::newRow("esc cancels") << 3 << 3 << false << int(Qt::Key_Escape) << none << true << "cancel" << false;
        QTest::newRow("tab leaves forwards") << 2 << 5 << false << int(Qt::Key_Tab) << none << true << "next" << true;
        QTest::newRow("backtab leaves backwards")
            << 2 << 5 << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true << "previous" << true;
        // Handled without any request, so the key does not travel further.
        QTest::newRow("up stays put") << 3 << 3 << false << int(Qt::Key_Up) << none << true << "" << false;
        QTest::newRow("down returns to the clips")
            << 3 << 3 << false << int(Qt::Key_Down) << none << true << "clips" << true;
        QTest::newRow("left at the start leaves")
            << 0 << 0 << false << int(Qt::Key_Left) << none << true << "previous" << true;
        // Position 8 is the end of the eight letters, and leaving also needs an empty selection.
        QTest::newRow("right at the end leaves")
            << 8 << 8 << false << int(Qt::Key_Right) << none << true << "next" << true;
        QTest::newRow("left inside the text moves the caret")
            << 3 << 3 << false << int(Qt::Key_Left) << none << false << "" << false;
        // The selection touches the end but is not empty, so the input gets the key to collapse
        // it.
        QTest::newRow("right with a selection at the end collapses it")
            << 5 << 8 << false << int(Qt::Key_Right) << none << false << "" << false;
        QTest::newRow("left with the whole text selected")
            << 0 << 8 << false << int(Qt::Key_Left) << none << false << "" << false;
        QTest::newRow("shift-left at the start extends nothing")
            << 0 << 0 << false << int(Qt::Key_Left) << int(Qt::ShiftModifier) << false << "" << false;
        QTest::newRow("ctrl-tab is not the field's")
            << 3 << 3 << false << int(Qt::Key_Tab) << int(Qt::ControlModifier) << false << "" << false;
        QTest::newRow("letters are typed") << 3 << 3 << false << int(Qt::Key_A) << none << false << "" << false;
        // The caret is at 0, where Left would otherwise leave the field, so these rows also show
        // that composition is checked before the key's usual meaning.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_Tab), int(Qt::Key_Down),
                              int(Qt::Key_Left), int(Qt::Key_Up)}) {
            QTest::addRow("composing: key %x goes to the input method", key)
                << 0 << 0 << true << key << none << false << "" << false;
        }
    }

    void commands() {
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(bool, composing);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, request);
        QFETCH(bool, recorded);

        InputHarness harness;
        // The text must be in place before a range in it can be selected, and before composition
        // starts, because bound text is not applied during composition.
        harness.coordinator.setBoundText(QStringLiteral("abcdefgh"));
        harness.select(selectionStart, selectionEnd);
        harness.coordinator.composing = composing;
        QStringList requests;
        auto& c = harness.coordinator;
        connect(&c, &BarSearchFieldCoordinator::submitted, this, [&] { requests << QStringLiteral("submit"); });
        connect(&c, &BarSearchFieldCoordinator::cancelled, this, [&] { requests << QStringLiteral("cancel"); });
        connect(&c, &BarSearchFieldCoordinator::returnToClips, this, [&] { requests << QStringLiteral("clips"); });
        // The arrow keys that leave at either end arrive through this signal as well, not only Tab
        // and Backtab.
        connect(&c, &BarSearchFieldCoordinator::tabbed, this,
                [&](bool backwards) { requests << (backwards ? QStringLiteral("previous") : QStringLiteral("next")); });

        QCOMPARE(c.handleKey(key, modifiers), handled);
        // Comparing the whole list also catches a signal sent twice or a second one of another
        // kind.
        QCOMPARE(requests, request.isEmpty() ? QStringList() : QStringList{request});
        if (recorded)
            QCOMPARE(harness.bridge.savedSelection(), (BarTextRange{selectionStart, selectionEnd - selectionStart}));
        else
            QCOMPARE(harness.bridge.savedSelection(), std::nullopt);
    }

    void tabAwayAndBackKeepsTheSelection() {
        InputHarness harness;
        harness.coordinator.setBoundText(QStringLiteral("abcdefgh"));
        BarToolbarFocus toolbar;
        // Both callbacks go through the bridge, so when the toolbar returns to search the saved
        // selection is restored without the toolbar knowing about it.
        toolbar.registerTarget(
            BarFocusTarget::search, nullptr, [&] { return harness.bridge.focusPreservingSelection(); },
            [&](QQuickWindow* window) { return harness.bridge.ownsFocus(window); });
        auto* filter = new QQuickItem(harness.window.contentItem());
        registerToolbarFocus(toolbar, BarFocusTarget::type, filter);
        connect(&harness.coordinator, &BarSearchFieldCoordinator::tabbed, this,
                [&](bool backwards) { toolbar.move(backwards ? -1 : 1, &harness.window); });

        QVERIFY(toolbar.focusRecent());
        QVERIFY(harness.input->hasActiveFocus());
        // Nothing was saved before this first focus, so the caret lands at 8, the end of the text.
        QCOMPARE(harness.coordinator.selectedRange(), (BarTextRange{8, 0}));
        harness.select(2, 5);
        // This one call records {2, 3} and emits `tabbed`, whose handler moves the toolbar on to
        // the filter before the call returns.
        QVERIFY(harness.coordinator.handleKey(Qt::Key_Tab, Qt::NoModifier));
        QVERIFY(filter->hasActiveFocus());
        QCOMPARE(toolbar.focusedTarget(), BarFocusTarget::type);
        // The filter has the keyboard now, so the key goes to the toolbar and not to the
        // coordinator.
        QVERIFY(toolbar.handleKey(BarKeyPress::make(Qt::Key_Backtab, Qt::ShiftModifier), &harness.window));
        QVERIFY(harness.input->hasActiveFocus());
        QCOMPARE(harness.coordinator.selectedRange(), (BarTextRange{2, 3}));
        // The keyboard goes back to the clips through the bridge: the selection is kept for later.
        harness.select(1, 2);
        harness.bridge.resign();
        QVERIFY(!harness.input->hasActiveFocus());
        // Positions 1 to 2 are the range {1, 1}, which replaces the {2, 3} saved by the earlier
        // Tab.
        QCOMPARE(harness.bridge.savedSelection(), (BarTextRange{1, 1}));
    }

    void boundTextAndEdits() {
        InputHarness harness;
        // Listening starts before the first bind, so the final count also shows that text set by
        // the program is not reported as an edit.
        QSignalSpy edited(&harness.coordinator, &BarSearchFieldCoordinator::textEdited);
        harness.coordinator.setBoundText(QStringLiteral("report"));
        QCOMPARE(harness.input->property("text").toString(), QStringLiteral("report"));
        // While composing the field keeps what the input method shows.
        harness.coordinator.composing = true;
        // Stands for the text an input method shows; the bind to "rep" that follows must not
        // overwrite it.
        harness.input->setProperty("text", QStringLiteral("repo"));
        harness.coordinator.setBoundText(QStringLiteral("rep"));
        QCOMPARE(harness.input->property("text").toString(), QStringLiteral("repo"));
        harness.coordinator.composing = false;
        harness.coordinator.setBoundText(QStringLiteral("re"));
        QCOMPARE(harness.input->property("text").toString(), QStringLiteral("re"));
        // Only the user's edits that differ from the bar's text are reported.
        harness.coordinator.fieldTextEdited(QStringLiteral("re"));
        // The call before this one repeats the bound "re" and stays silent; "red" differs, so it
        // is the single report.
        harness.coordinator.fieldTextEdited(QStringLiteral("red"));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().first().toString(), QStringLiteral("red"));
    }

    void accessibilityName() {
        // With no name given a general one is used, so the field is never left unnamed; a given
        // name is returned unchanged.
        QCOMPARE(BarSearchFieldCoordinator::accessibilityName(QString()), QStringLiteral("Search Clipboard"));
        QCOMPARE(BarSearchFieldCoordinator::accessibilityName(QStringLiteral("Search page titles or links")),
                 QStringLiteral("Search page titles or links"));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QUILLFEN_TEST(BarSearchFieldTest)
#include "BarSearchFieldTest.moc"
