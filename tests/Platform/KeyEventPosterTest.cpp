/*
 * Runs KeyEventPoster's choice of paste keystroke against a table of window classes and desktop
 * ids, then checks the recording poster on its own. Each table row is turned into a
 * RunningApplication, handed to pasteChord, and the answer is compared with the chord in the row.
 * The same chord then goes to pastesPrimarySelection, so the two static functions are checked
 * together. The recorder test uses no table and keeps its state in a local object.
 */
#include "Platform/Offline/RecordingKeyEventPoster.h"
#include "Support/TestRegistry.h"

#include <QTest>

using Chord = KeyEventPoster::Chord;
// Lets QTest carry the chord through QVariant as a column type. The macro has to stand at global
// scope.
Q_DECLARE_METATYPE(KeyEventPoster::Chord)

// The paste keystroke follows the target: Ctrl+V in applications, Ctrl+Shift+V in the terminals that
// take it, Shift+Insert (pasting PRIMARY) in the X terminals that have no Ctrl+Shift+V.
class KeyEventPosterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The values of a row are streamed in the order of the addColumn calls and must match their
    // types; the string literals become QString.
    void chordByIdentifier_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("desktopID");
        QTest::addColumn<Chord>("chord");
        QTest::newRow("XTerm") << "XTerm"
                               << "debian-xterm" << Chord::ShiftInsert;
        QTest::newRow("UXTerm") << "UXTerm"
                                << "debian-uxterm" << Chord::ShiftInsert;
        QTest::newRow("urxvt") << "URxvt"
                               << "rxvt-unicode" << Chord::ShiftInsert;
        // With no desktop id, the window class has to be enough.
        QTest::newRow("rxvt") << "Rxvt"
                              << "" << Chord::ShiftInsert;
        QTest::newRow("Eterm") << "Eterm"
                               << "" << Chord::ShiftInsert;
        // The reverse case: the window class is empty, so the desktop id decides.
        QTest::newRow("xterm by desktop id alone") << ""
                                                   << "debian-xterm" << Chord::ShiftInsert;
        QTest::newRow("GNOME Terminal") << "Gnome-terminal-server"
                                        << "org.gnome.Terminal" << Chord::ControlShiftV;
        QTest::newRow("Console") << "kgx"
                                 << "org.gnome.Console" << Chord::ControlShiftV;
        QTest::newRow("Konsole") << "konsole"
                                 << "org.kde.konsole" << Chord::ControlShiftV;
        QTest::newRow("LXTerminal") << "Lxterminal"
                                    << "lxterminal" << Chord::ControlShiftV;
        QTest::newRow("Xfce Terminal") << "Xfce4-terminal"
                                       << "xfce4-terminal" << Chord::ControlShiftV;
        QTest::newRow("Tilix") << "Tilix"
                               << "com.gexperts.Tilix" << Chord::ControlShiftV;
        QTest::newRow("Alacritty") << "Alacritty"
                                   << "Alacritty" << Chord::ControlShiftV;
        QTest::newRow("kitty") << "kitty"
                               << "kitty" << Chord::ControlShiftV;
        QTest::newRow("st") << "st-256color"
                            << "" << Chord::ControlShiftV;
        QTest::newRow("foot") << "foot"
                              << "org.codeberg.dnkl.foot" << Chord::ControlShiftV;
        QTest::newRow("WezTerm") << "org.wezfurlong.wezterm"
                                 << "" << Chord::ControlShiftV;
        QTest::newRow("MATE Terminal") << "Mate-terminal"
                                       << "mate-terminal" << Chord::ControlShiftV;
        QTest::newRow("Konsole by desktop id alone") << ""
                                                     << "org.kde.konsole" << Chord::ControlShiftV;
        QTest::newRow("text editor") << "Gedit"
                                     << "org.gnome.gedit" << Chord::ControlV;
        QTest::newRow("browser") << "firefox"
                                 << "firefox" << Chord::ControlV;
        // Guards against prefix or substring matching: the name begins with "Konsole", yet it must
        // get Ctrl+V.
        QTest::newRow("name containing a terminal's") << "Konsole-settings"
                                                      << "" << Chord::ControlV;
        QTest::newRow("nothing known") << ""
                                       << "" << Chord::ControlV;
        // Both identifiers are known and disagree: XTerm asks for Shift+Insert, GNOME Terminal for
        // Ctrl+Shift+V. The window class wins.
        QTest::newRow("a known window class decides") << "XTerm"
                                                      << "org.gnome.Terminal" << Chord::ShiftInsert;
    }
    void chordByIdentifier() {
        QFETCH(QString, windowClass);
        QFETCH(QString, desktopID);
        QFETCH(Chord, chord);
        RunningApplication target;
        target.windowClass = windowClass;
        // Without a desktop id in the row, bundleID keeps its default instead of being assigned an
        // empty string.
        if (!desktopID.isEmpty()) {
            target.bundleID = desktopID;
        }
        QCOMPARE(KeyEventPoster::pasteChord(target), chord);
        // Must be true for Shift+Insert and false for the other two chords.
        QCOMPARE(KeyEventPoster::pastesPrimarySelection(chord), chord == Chord::ShiftInsert);
    }

    void recordingPosterRecordsEachPost() {
        RecordingKeyEventPoster poster;
        QVERIFY(poster.postPaste(Chord::ControlShiftV));
        // From here the recorder reports failure, but the post is still added to the list, after
        // the earlier one.
        poster.succeeds = false;
        QVERIFY(!poster.postPaste(Chord::ShiftInsert));
        QCOMPARE(poster.posts, (QList<Chord>{Chord::ControlShiftV, Chord::ShiftInsert}));
    }
};

QUILLFEN_TEST(KeyEventPosterTest)
#include "KeyEventPosterTest.moc"
