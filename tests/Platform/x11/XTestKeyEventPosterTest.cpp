/*
 * Types each paste chord through XTest into a line edit of the same program and checks both the
 * keys that arrive and the text they paste. Every test starts from a fresh, focused field and a
 * freshly written clipboard, set up in init() and partly undone in cleanup(). Key presses arrive
 * through the X server some time after posting, so the checks wait for them up to a deadline.
 */
#include "Platform/X11/XTestKeyEventPoster.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11KeyTable.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/XTestAccessibilityTrust.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <X11/keysym.h>
#include <cstdlib>

namespace {

// A line edit that notes every V and Insert it receives with its modifiers.
class RecordingLineEdit : public QLineEdit {
public:
    QList<QKeyCombination> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_V || event->key() == Qt::Key_Insert) {
            // The keypad flag is dropped so that an Insert arriving from the keypad still compares
            // equal to the plain Shift+Insert a row expects.
            presses.append(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
        }
        // The press goes on to the line edit after it is noted; without this nothing would be
        // pasted.
        QLineEdit::keyPressEvent(event);
    }
};

bool isKeyDown(xcb_keysym_t symbol) {
    xcb_connection_t* c = X11Connection::connection();
    auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!keymap) {
        return false;
    }
    // A symbol without a keycode gives 0, which no X key uses, so it reads as up.
    const xcb_keycode_t code = X11KeyTable::keycodes(symbol).value(0);
    // The keymap holds one bit for each keycode, eight to a byte: keycode 50 is bit 2 of byte 6.
    const bool down = keymap->keys[code / 8] & (1 << (code % 8));
    std::free(keymap);
    return down;
}

} // namespace

Q_DECLARE_METATYPE(KeyEventPoster::Chord)

// The paste chord typed into a focused window of this program through XTest.
class XTestKeyEventPosterTest : public QObject {
    Q_OBJECT
private:
    RecordingLineEdit* field = nullptr;
    X11Pasteboard* pasteboard = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(XTestAccessibilityTrust().isTrusted(false));
        pasteboard = new X11Pasteboard(this);
    }

    void init() {
        field = new RecordingLineEdit;
        field->resize(300, 40);
        field->show();
        field->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field, stepDeadlineMs));
        field->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), stepDeadlineMs);
        QVERIFY(pasteboard->write({{Pasteboard::plainTextType, "pasted by XTest"}}));
    }

    void cleanup() {
        delete field;
        field = nullptr;
    }

    void postsEachChord_data() {
        QTest::addColumn<KeyEventPoster::Chord>("chord");
        QTest::addColumn<QKeyCombination>("typed");
        QTest::newRow("Ctrl+V") << KeyEventPoster::Chord::ControlV << QKeyCombination(Qt::ControlModifier, Qt::Key_V);
        QTest::newRow("Ctrl+Shift+V") << KeyEventPoster::Chord::ControlShiftV
                                      << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);
        QTest::newRow("Shift+Insert") << KeyEventPoster::Chord::ShiftInsert
                                      << QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
    }
    void postsEachChord() {
        QFETCH(KeyEventPoster::Chord, chord);
        QFETCH(QKeyCombination, typed);
        QVERIFY(XTestKeyEventPoster().postPaste(chord));
        QTRY_COMPARE_WITH_TIMEOUT(field->presses.size(), 1, stepDeadlineMs);
        QCOMPARE(field->presses.first(), typed);
        // Only Ctrl+V is followed through to the pasted text; the other two chords are judged by
        // the press alone.
        if (chord == KeyEventPoster::Chord::ControlV) {
            QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("pasted by XTest"), stepDeadlineMs);
        }
    }

    // Shift still held from the bar's shortcut must not reach the target, and is held again after.
    void heldModifiersAreSetAsideAndRestored() {
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}));
        // Posting before the server has Shift down would leave nothing to set aside, and the test
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(isKeyDown(XK_Shift_L), stepDeadlineMs);
        const bool posted = XTestKeyEventPoster().postPaste(KeyEventPoster::Chord::ControlV);
        QTRY_COMPARE_WITH_TIMEOUT(field->presses.size(), 1, stepDeadlineMs);
        // Shift is sampled before xdotool lifts it, and lifted before the checks below, so that a
        // failure there does not leave it held for later tests.
        const bool stillDown = isKeyDown(XK_Shift_L);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}));
        QVERIFY(posted);
        QCOMPARE(field->presses.first(), QKeyCombination(Qt::ControlModifier, Qt::Key_V));
        QCOMPARE(field->text(), QStringLiteral("pasted by XTest"));
        QVERIFY(stillDown);
    }
};

QUILLFEN_TEST(XTestKeyEventPosterTest)
#include "XTestKeyEventPosterTest.moc"
