#include "Offline/RecordingKeyEventPoster.h"
#include "TestRegistry.h"

#include <QTest>

// The paste chord follows the target's window class: terminals take Ctrl+Shift+V.
class KeyEventPosterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chordByWindowClass_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("GNOME Terminal") << "Gnome-terminal-server" << true;
        QTest::newRow("Konsole") << "konsole" << true;
        QTest::newRow("XTerm") << "XTerm" << true;
        QTest::newRow("urxvt") << "URxvt" << true;
        QTest::newRow("kitty") << "kitty" << true;
        QTest::newRow("Alacritty") << "Alacritty" << true;
        QTest::newRow("Xfce Terminal") << "Xfce4-terminal" << true;
        QTest::newRow("Terminator") << "Terminator" << true;
        QTest::newRow("Tilix") << "Tilix" << true;
        QTest::newRow("st") << "st-256color" << true;
        QTest::newRow("foot") << "foot" << true;
        QTest::newRow("WezTerm") << "org.wezfurlong.wezterm" << true;
        QTest::newRow("QTerminal") << "qterminal" << true;
        QTest::newRow("LXTerminal") << "Lxterminal" << true;
        QTest::newRow("MATE Terminal") << "Mate-terminal" << true;
        QTest::newRow("text editor") << "Gedit" << false;
        QTest::newRow("browser") << "firefox" << false;
        QTest::newRow("name containing a terminal's") << "Konsole-settings" << false;
        QTest::newRow("no class") << "" << false;
    }

    void chordByWindowClass() {
        QFETCH(QString, windowClass);
        QFETCH(bool, terminal);
        QCOMPARE(KeyEventPoster::isTerminal(windowClass), terminal);
        QCOMPARE(KeyEventPoster::pasteChord(windowClass),
                 terminal ? KeyEventPoster::Chord::ControlShiftV : KeyEventPoster::Chord::ControlV);
    }

    void recordingPosterRecordsEachPost() {
        RecordingKeyEventPoster poster;
        QVERIFY(poster.postPaste(QStringLiteral("kitty")));
        poster.succeeds = false;
        QVERIFY(!poster.postPaste(QStringLiteral("Gedit")));
        const QList<RecordingKeyEventPoster::Post> expected{
            {QStringLiteral("kitty"), KeyEventPoster::Chord::ControlShiftV},
            {QStringLiteral("Gedit"), KeyEventPoster::Chord::ControlV}};
        QCOMPARE(poster.posts, expected);
    }
};

QUILLFEN_TEST(KeyEventPosterTest)
#include "KeyEventPosterTest.moc"
