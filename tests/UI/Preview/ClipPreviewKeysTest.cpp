/*
 * Checks two things the clip preview relies on: which action a key press leads to, and what its
 * model says in the header and for file entries. The key and path checks call static functions
 * with plain values, so they need no window. The header check builds a model on the shared store
 * and hands it a clip. Each test function takes its rows from the function of the same name ending
 * in _data.
 */
#include "UI/Preview/ClipPreviewKeys.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"
#include "UI/Preview/ClipPreviewModel.h"

#include <QTest>

// Lets the action travel through the test table as a column value. It has to stand at global
// scope, before the first use of the type in a column or a fetch.
Q_DECLARE_METATYPE(ClipPreviewKeys::Action)

using Action = ClipPreviewKeys::Action;

class ClipPreviewKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<Action>("action");
        // Qt Test takes a value's type from the expression and compares it with the column's, so a
        // bare Qt::NoModifier, which is an enumerator, would not fit a KeyboardModifiers column.
        // The keys are cast to int for the same reason.
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("Left") << int(Qt::Key_Left) << none << false << false << Action::previous;
        QTest::newRow("Right, held down") << int(Qt::Key_Right) << none << true << false << Action::next;
        // Arrow keys on the keypad arrive with KeypadModifier set, so that flag must not count as
        // a held modifier the way Shift does in the next row.
        QTest::newRow("Right from the keypad")
            << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << false << Action::next;
        QTest::newRow("Shift-Left does not move")
            << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << false << Action::pass;
        // While an input method is composing, the arrows belong to it, so the same key that moves
        // on in the rows above is passed along here.
        QTest::newRow("arrows while composing") << int(Qt::Key_Right) << none << false << true << Action::pass;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << false << false << Action::close;
        QTest::newRow("Shift-Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                      << false << Action::close;
        // A held key keeps sending repeats. The repeat is swallowed, neither closing again nor
        // passing on, whereas a repeated arrow above still moves.
        QTest::newRow("held Space closes once") << int(Qt::Key_Space) << none << true << false << Action::swallow;
        QTest::newRow("Ctrl-Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                    << false << Action::pass;
        QTest::newRow("Alt-Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier) << false << false
                                    << Action::pass;
        QTest::newRow("Super-Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::MetaModifier) << false << false
                                     << Action::pass;
        QTest::newRow("another key") << int(Qt::Key_A) << none << false << false << Action::pass;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, composing);
        QFETCH(Action, action);
        QCOMPARE(ClipPreviewKeys::action(key, modifiers, repeat, composing), action);
    }

    void filePathsShowAsStoredWhenNotAddresses_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        // Percent escapes are decoded, so %20 becomes a space in the path.
        QTest::newRow("file URL") << "file:///home/me/a%20b.txt"
                                  << "/home/me/a b.txt";
        // The escapes are the UTF-8 bytes of U+FFFF (EF BF BF) and U+FDD0 (EF B7 90). Both are
        // legal in a file name here and have to come through decoding unchanged.
        QTest::newRow("name with noncharacters") << "file:///home/me/a%EF%BF%BF%EF%B7%90.txt"
                                                 << "/home/me/a\uFFFF\uFDD0.txt";
        QTest::newRow("plain path") << "/home/me/notes.txt"
                                    << "/home/me/notes.txt";
        // The sequence %zz is no valid escape, and the entry has to come back exactly as it was
        // stored.
        QTest::newRow("not an address") << "notes: see%zz"
                                        << "notes: see%zz";
    }
    // The header names the clip, then its kind unless the name is the kind.
    void headerNamesTheKindOnce_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("customTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        // With no title of its own the image is named by its kind, so the separate kind label is
        // empty. In the next row the title Logo takes the name's place and the kind moves to the
        // label.
        QTest::newRow("untitled image") << int(ClipType::image) << QString() << QString() << QStringLiteral("Image")
                                        << QString();
        QTest::newRow("titled image") << int(ClipType::image) << QString() << QStringLiteral("Logo")
                                      << QStringLiteral("Logo") << QStringLiteral("Image");
        QTest::newRow("text") << int(ClipType::text) << QStringLiteral("hello") << QString() << QStringLiteral("hello")
                              << QStringLiteral("Text");
    }
    void headerNamesTheKindOnce() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, customTitle);
        QFETCH(QString, title);
        QFETCH(QString, kind);
        ClipItem clip;
        clip.type = ClipType(type);
        // Empty columns stand for absent values: the optional fields stay unset instead of holding
        // an empty string.
        if (!text.isEmpty()) {
            clip.text = text;
        }
        if (!customTitle.isEmpty()) {
            clip.customTitle = customTitle;
        }
        if (clip.type == ClipType::image) {
            clip.imageFileName = QStringLiteral("missing.png");
        }
        ClipPreviewModel model(ClipboardStore::shared(), {});
        model.setItem(clip);
        QCOMPARE(model.title(), title);
        QCOMPARE(model.typeLabel(), kind);
    }

    void filePathsShowAsStoredWhenNotAddresses() {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QCOMPARE(ClipPreviewModel::filePath(entry), path);
    }
};

QUILLFEN_TEST(ClipPreviewKeysTest)
#include "ClipPreviewKeysTest.moc"
