/*
 * Sends paste keys, a context menu and a drop to real Qt Quick and widget fields, with
 * X11TextPaste working on an in-memory pasteboard, and compares the text that results. Where loads
 * are deferred, a key or menu asks for the text, something may disturb the field, and only then
 * does finishLoads() answer. For Qt Quick fields settleImports() has to follow, since HTML is
 * imported on a worker thread. Pasteboard, X11TextPaste and fields are created in that order, so
 * the pasteboard outlives what uses it. The HTML import is set once for the suite and cleared at
 * its end.
 */
#include "Platform/X11/X11TextPaste.h"
#include "App/EditorHooks.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/RichTextPaste.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// A copy of a table whose first cell is 20,000 columns wide, spelled in character references, over a hundred rows.
QByteArray referencedColspan() {
    return readFile(QStringLiteral(QUILLFEN_TEST_DATA "/colspan-in-references.html"));
}

// A shown window with the field under test and a second input to move the keyboard to.
struct Fields {
    // Members are destroyed in reverse order, so the window and its items go before the engine
    // that runs their bindings.
    QQmlEngine engine;
    // Owns the whole tree; field and other only point into it and stay null when the QML fails to
    // load.
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* field = nullptr;
    QQuickItem* other = nullptr;

    // The source given must define an item with the id f; the root window exposes it and the
    // TextInput o as properties, which is how C++ reaches them. On a QML error the constructor
    // leaves window null and returns early, so a test checks window before it touches anything
    // else.
    explicit Fields(const QByteArray& fieldSource) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nWindow { width: 300; height: 120\n"
                          "property Item field: f\nproperty Item other: o\n" +
                              fieldSource + "\nTextInput { id: o; y: 60; width: 200; height: 20 } }",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        field = window->property("field").value<QQuickItem*>();
        other = window->property("other").value<QQuickItem*>();
    }
    // The field's text as plain text, whatever its format.
    QString text() const {
        // The text property of a rich-text TextEdit gives HTML, so the comparison goes through
        // getText(0, length), which both TextInput and TextEdit have and which leaves the markup
        // out.
        QString shown;
        QMetaObject::invokeMethod(field, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                  Q_ARG(int, field->property("length").toInt()));
        return shown;
    }
    QTextDocument* document() const {
        auto* document = field->property("textDocument").value<QQuickTextDocument*>();
        return document ? document->textDocument() : nullptr;
    }
};

// A shown window with a line edit and a spin box, as the program's dialogs hold them.
struct Widgets {
    // Declared first because the inputs below take it as their parent; it deletes them, so they
    // are held as plain pointers.
    QWidget window;
    QLineEdit* edit = new QLineEdit(QStringLiteral("abc"), &window);
    QSpinBox* spin = new QSpinBox(&window);
    QLineEdit* other = new QLineEdit(&window);

    Widgets() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(spin);
        layout->addWidget(other);
        // The range comes first: a spin box starts out with 0 to 99 and would cut 123 down to 99.
        spin->setRange(0, 999);
        spin->setValue(123);
    }
};

// Lets a paste's import, run on a worker, come back and go in.
void settleImports() {
    // Waits for the worker first, since its result can be queued for this thread only once it has
    // run; delivering events before that could find nothing. With no import under way the pool is
    // idle and the wait ends at once, so plain-text pastes can call this too.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Paste keys in the program's text fields while another client holds the clipboard: the text comes from the
// pasteboard's reader, answered later, and goes in only while the field is as it was when the keys were pressed. A
// rich-text field takes HTML only through the guarded import, and the plain text when that refuses it.
class X11TextPasteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // An unread file would go unnoticed otherwise: pasteKeys() offers no HTML when the bytes
        // are empty, and the plain text would still give the "a-pasted-c" that the colspan row
        // expects.
        QVERIFY(!referencedColspan().isEmpty());
        setRichTextPaste();
    }
    // The import is shared state that outlives this object, so it is emptied once the last test is
    // done.
    void cleanupTestCase() { RichTextPaste::setImport({}); }
    // Runs before each row. A paste that took Qt's clipboard instead of the pasteboard would show
    // up as "aQt's ownc" where "a-pasted-c" is expected.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("Qt's own")); }

    // Each field starts as "abc" with the b selected, and the expected texts follow from that:
    // "-pasted-" over the b gives "a-pasted-c", an x typed over it gives "axc", and a dropped
    // answer leaves "abc".
    void pasteKeys_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // HTML the other client offers beside its plain text.
        QTest::addColumn<QByteArray>("html");
        // What happens between the key and the reader's answer.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expected");
        const QByteArray input = "TextInput { id: f; width: 200; height: 20; text: \"abc\" }";
        const QByteArray rich =
            "TextEdit { id: f; width: 200; height: 40; textFormat: TextEdit.RichText; text: \"abc\" }";
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+V over the selection") << input << int(Qt::Key_V) << ctrl << QByteArray() << ""
                                                   << "a-pasted-c";
        QTest::newRow("Shift+Insert") << input << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << QByteArray() << ""
                                      << "a-pasted-c";
        QTest::newRow("Controls text field") << QByteArray("TextField { id: f; width: 200; text: \"abc\" }")
                                             << int(Qt::Key_V) << ctrl << QByteArray() << ""
                                             << "a-pasted-c";
        QTest::newRow("plain text edit") << QByteArray("TextEdit { id: f; width: 200; height: 40; text: \"abc\" }")
                                         << int(Qt::Key_V) << ctrl << QByteArray() << ""
                                         << "a-pasted-c";
        QTest::newRow("composer text area")
            << QByteArray("TextArea { id: f; width: 200; textFormat: TextEdit.PlainText; text: \"abc\" }")
            << int(Qt::Key_V) << ctrl << QByteArray() << ""
            << "a-pasted-c";
        QTest::newRow("typed before the answer") << input << int(Qt::Key_V) << ctrl << QByteArray() << "type"
                                                 << "axc";
        QTest::newRow("keyboard moved before the answer") << input << int(Qt::Key_V) << ctrl << QByteArray() << "focus"
                                                          << "abc";
        QTest::newRow("window hidden before the answer") << input << int(Qt::Key_V) << ctrl << QByteArray() << "hide"
                                                         << "abc";
        QTest::newRow("copied over before the answer") << input << int(Qt::Key_V) << ctrl << QByteArray() << "copy"
                                                       << "abc";
        // Two presses, one paste: if both went in, the field would read "a-pasted--pasted-c".
        QTest::newRow("pasted twice before the answer") << input << int(Qt::Key_V) << ctrl << QByteArray() << "again"
                                                        << "a-pasted-c";
        // Read-only fields take no paste.
        QTest::newRow("read-only input") << QByteArray("TextInput { id: f; width: 200; height: 20; text: \"abc\"; "
                                                       "readOnly: true }")
                                         << int(Qt::Key_V) << ctrl << QByteArray() << "qt"
                                         << "abc";
        // Rich text goes through the same reader, and its HTML through the guarded import.
        QTest::newRow("rich text edit, plain text only") << rich << int(Qt::Key_V) << ctrl << QByteArray() << ""
                                                         << "a-pasted-c";
        // The pasted paragraph joins the line it lands in: "a", then "one bold", then "c", with no
        // break between them.
        QTest::newRow("rich text edit, HTML")
            << rich << int(Qt::Key_V) << ctrl << QByteArray("<p>one <b>bold</b></p>") << ""
            << "aone boldc";
        QTest::newRow("editor's rich text area, HTML")
            << QByteArray("TextArea { id: f; width: 200; textFormat: TextEdit.RichText; text: \"abc\" }")
            << int(Qt::Key_V) << ctrl << QByteArray("<p>one <b>bold</b></p>") << ""
            << "aone boldc";
        QTest::newRow("rich text edit, colspan of 20,000 in character references")
            << rich << int(Qt::Key_V) << ctrl << referencedColspan() << ""
            << "a-pasted-c";
        QTest::newRow("rich text edit, typed before the HTML came")
            << rich << int(Qt::Key_V) << ctrl << QByteArray("<p>one <b>bold</b></p>") << "type"
            << "axc";
        QTest::newRow("rich text edit, keyboard moved before the HTML came")
            << rich << int(Qt::Key_V) << ctrl << QByteArray("<p>one <b>bold</b></p>") << "focus"
            << "abc";
    }

    void pasteKeys() {
        QFETCH(QByteArray, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, html);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        MemoryPasteboard pasteboard;
        // Holds each load in pendingLoads until finishLoads(), which opens the gap between key and
        // answer that the rows act in.
        pasteboard.deferLoads = true;
        QList<Pasteboard::Representation> offered{{Pasteboard::plainTextType, "-pasted-"}};
        if (!html.isEmpty()) {
            offered.append({Pasteboard::htmlType, html});
        }
        pasteboard.copyFromElsewhere(offered);
        X11TextPaste paste(pasteboard);
        Fields fields(field);
        QVERIFY(fields.window);
        fields.window->show();
        fields.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(fields.window.get()));
        fields.field->forceActiveFocus();
        QVERIFY(fields.field->hasActiveFocus());
        // The end is exclusive: 1 to 2 selects the b alone.
        QMetaObject::invokeMethod(fields.field, "select", Q_ARG(int, 1), Q_ARG(int, 2));

        QTest::keyClick(fields.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Here "qt" marks the row where the key must not start a load at all.
        if (meanwhile == QLatin1String("qt")) {
            QVERIFY(pasteboard.pendingLoads.isEmpty());
        } else {
            QCOMPARE(pasteboard.pendingLoads.size(), 1);
            // Nothing goes in before the answer.
            QCOMPARE(fields.text(), QStringLiteral("abc"));
        }
        if (meanwhile == QLatin1String("type")) {
            QTest::keyClick(fields.window.get(), Qt::Key_X);
        } else if (meanwhile == QLatin1String("focus")) {
            fields.other->forceActiveFocus();
        } else if (meanwhile == QLatin1String("hide")) {
            fields.window->hide();
        } else if (meanwhile == QLatin1String("copy")) {
            pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "later"}});
        } else if (meanwhile == QLatin1String("again")) {
            QTest::keyClick(fields.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        // The answer comes after the disturbance and before settleImports(): an import can start
        // only once the HTML has been delivered.
        pasteboard.finishLoads();
        settleImports();
        QCOMPARE(fields.text(), expected);
    }

    // Pasted HTML keeps its emphasis, no table of an outside copy reaches the document, and one undo takes the paste
    // back out.
    void richTextPasteIsOneStepToUndo_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("bold");
        QTest::newRow("bold word") << QByteArray("<p>one <b>bold</b></p>") << "one bold" << true;
        QTest::newRow("colspan refused, plain text instead") << referencedColspan() << "-pasted-" << false;
    }
    void richTextPasteIsOneStepToUndo() {
        QFETCH(QByteArray, html);
        QFETCH(QString, pasted);
        QFETCH(bool, bold);
        MemoryPasteboard pasteboard;
        // Loads are not deferred here, so no finishLoads() is called after the key; only the
        // import has to be waited for.
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "-pasted-"}, {Pasteboard::htmlType, html}});
        X11TextPaste paste(pasteboard);
        Fields fields("TextArea { id: f; width: 200; textFormat: TextEdit.RichText; text: \"abc\" }");
        QVERIFY(fields.window);
        fields.window->show();
        fields.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(fields.window.get()));
        fields.field->forceActiveFocus();
        // The cursor stands after the c with nothing selected, so the paste is appended: "abc"
        // becomes "abcone bold".
        fields.field->setProperty("cursorPosition", 3);

        QTest::keyClick(fields.window.get(), Qt::Key_V, Qt::ControlModifier);
        settleImports();
        QCOMPARE(fields.text(), QStringLiteral("abc") + pasted);
        QTextDocument* document = fields.document();
        QVERIFY(document);
        // Qt keeps a table as a child frame of the root frame, so an empty list means that no
        // table came in.
        QVERIFY(document->rootFrame()->childFrames().isEmpty());
        const QTextBlock block = document->firstBlock();
        bool found = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of one character format, so "bold" stands apart from the "abcone
            // " before it when its weight was kept.
            found = found || (it.fragment().text().contains(QLatin1String("bold")) &&
                              it.fragment().charFormat().fontWeight() >= QFont::Bold);
        }
        QCOMPARE(found, bold);
        QTest::keyClick(fields.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fields.text(), QStringLiteral("abc"));
    }

    // The line edits and spin boxes of the program's dialogs: the keys and the context menu's Paste read through the
    // pasteboard, and a drop from another program is refused.
    void lineEditPaste_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Ctrl+V") << "ctrl+v"
                                << ""
                                << "a-pasted-c";
        QTest::newRow("Shift+Insert") << "shift+insert"
                                      << ""
                                      << "a-pasted-c";
        QTest::newRow("context menu, Paste") << "menu"
                                             << ""
                                             << "a-pasted-c";
        QTest::newRow("Ctrl+V, keyboard moved before the answer") << "ctrl+v"
                                                                  << "focus"
                                                                  << "abc";
        QTest::newRow("Ctrl+V, typed before the answer") << "ctrl+v"
                                                         << "type"
                                                         << "axc";
        // The box holds 123 with the 2 selected, and the pasted 7 takes its place: 173, within the
        // range of 0 to 999.
        QTest::newRow("Ctrl+V in a spin box") << "spin"
                                              << ""
                                              << "173";
        QTest::newRow("drop from another program") << "drop"
                                                   << ""
                                                   << "abc";
    }
    void lineEditPaste() {
        QFETCH(QString, way);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        MemoryPasteboard pasteboard;
        pasteboard.deferLoads = true;
        // A spin box takes digits only, so its row is offered a 7 in place of the text.
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, way == QLatin1String("spin") ? "7" : "-pasted-"}});
        X11TextPaste paste(pasteboard);
        Widgets widgets;
        widgets.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&widgets.window));
        QLineEdit* field = widgets.edit;
        // The two differ only for the spin box: it takes the focus and the keys, while selection
        // and text belong to the line edit inside it.
        QWidget* typedInto = field;
        if (way == QLatin1String("spin")) {
            typedInto = widgets.spin;
            field = widgets.spin->findChild<QLineEdit*>();
        }
        typedInto->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return typedInto->hasFocus(); }));
        // Start and length here, not start and end as in the Qt Quick select(): one character from
        // position 1, the b or the 2.
        field->setSelection(1, 1);

        if (way == QLatin1String("ctrl+v") || way == QLatin1String("spin")) {
            QTest::keyClick(typedInto, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("shift+insert")) {
            QTest::keyClick(typedInto, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("menu")) {
            // The menu runs its own loop: its Paste is chosen from within.
            QTimer::singleShot(0, [] {
                QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                for (QAction* action : menu->actions()) {
                    // Matched by its beginning, since Qt may append the shortcut to the entry's
                    // text; a disabled Paste is not picked.
                    if (action->text().startsWith(QLatin1String("&Paste")) && action->isEnabled()) {
                        menu->setActiveAction(action);
                    }
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, field->rect().center(),
                                        field->mapToGlobal(field->rect().center()));
            QApplication::sendEvent(field, &menuEvent);
            // The window comes back to the front as the menu closes, as a window manager brings it.
            widgets.window.activateWindow();
            // The load is still pending; with the keyboard elsewhere its answer would be dropped,
            // as in the row that moves the focus.
            QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        } else if (way == QLatin1String("drop")) {
            QMimeData dragged;
            dragged.setText(QStringLiteral("dropped"));
            const QPointF at = field->rect().center();
            // Both events go straight to the field, with no real drag under way. The drop is sent
            // although the enter event was refused, so that each is shown to be turned down on its
            // own.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QVERIFY(!enter.isAccepted());
            QDropEvent dropped(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &dropped);
            QVERIFY(!dropped.isAccepted());
            // A refused drop must not read the pasteboard either. The row ends here, since the
            // checks below count on one pending load.
            QVERIFY(pasteboard.pendingLoads.isEmpty());
            QCOMPARE(field->text(), expected);
            return;
        }
        QCOMPARE(pasteboard.pendingLoads.size(), 1);
        QCOMPARE(field->text(), way == QLatin1String("spin") ? QStringLiteral("123") : QStringLiteral("abc"));
        if (meanwhile == QLatin1String("focus")) {
            widgets.other->setFocus();
        } else if (meanwhile == QLatin1String("type")) {
            QTest::keyClick(field, Qt::Key_X);
        }
        pasteboard.finishLoads();
        QCOMPARE(field->text(), expected);
        // One undo takes the paste out.
        if (expected == QLatin1String("a-pasted-c")) {
            // Replacing the b and inserting the text have to be one step: a single undo must bring
            // back "abc", not just take "-pasted-" out.
            field->undo();
            QCOMPARE(field->text(), QStringLiteral("abc"));
        }
    }
};

QUILLFEN_TEST(X11TextPasteTest)
#include "X11TextPasteTest.moc"
