#include "App/EditorHooks.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/RichTextPaste.h"
#include "Platform/X11/X11TextPaste.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

namespace {

// A copy of a table whose first cell is 20,000 columns wide, spelled in character references, over a hundred rows.
QByteArray referencedColspan() {
    return readFile(QStringLiteral(QUILLFEN_TEST_DATA "/colspan-in-references.html"));
}

// A Qt Quick text item filling a window, or a line edit in one.
struct Field {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> quick;
    QWidget widgets;
    QQuickItem* item = nullptr;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;

    explicit Field(const QByteArray& source) {
        if (source.isEmpty()) {
            auto* layout = new QVBoxLayout(&widgets);
            edit = new QLineEdit(QStringLiteral("abc"), &widgets);
            other = new QLineEdit(&widgets);
            layout->addWidget(edit);
            layout->addWidget(other);
            return;
        }
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nWindow { width: 300; height: 120\n"
                          "property Item field: f\n" +
                              source + "\nTextInput { objectName: \"other\"; y: 80; width: 200; height: 20 } }",
                          QUrl());
        quick.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (quick) {
            item = quick->property("field").value<QQuickItem*>();
        }
    }
    bool show() {
        if (edit) {
            widgets.show();
            return QTest::qWaitForWindowActive(&widgets);
        }
        if (!quick) {
            return false;
        }
        quick->show();
        quick->requestActivate();
        return QTest::qWaitForWindowActive(quick.get());
    }
    // Somewhere right of the text, as a user clicks after it.
    void middleClick() {
        if (edit) {
            QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
        } else {
            QTest::mouseClick(quick.get(), Qt::MiddleButton, {},
                              item->mapToScene(QPointF(item->width() - 5, 10)).toPoint());
        }
    }
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        if (edit) {
            edit->setFocus();
            QTest::keyClick(edit, key, modifiers);
        } else {
            item->forceActiveFocus();
            QTest::keyClick(quick.get(), key, modifiers);
        }
    }
    void moveKeyboard() {
        if (edit) {
            other->setFocus();
        } else {
            quick->findChild<QQuickItem*>(QStringLiteral("other"))->forceActiveFocus();
        }
    }
    QString text() const {
        if (edit) {
            return edit->text();
        }
        QString shown;
        QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                  Q_ARG(int, item->property("length").toInt()));
        return shown;
    }
};

} // namespace

// The primary selection into the program's text fields on a real X display: a middle click, or Ctrl+Shift+Insert,
// reads it through the pasteboard instead of Qt's read on the interface thread; the text goes in where the click was,
// and a rich-text field takes its HTML only through the guarded import.
class X11TextPasteX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        QVERIFY(!referencedColspan().isEmpty());
        setRichTextPaste();
    }
    void cleanupTestCase() { RichTextPaste::setImport({}); }
    // Nobody's selection but the other client's.
    void init() { QGuiApplication::clipboard()->clear(QClipboard::Selection); }

    void primarySelectionGoesIn_data() {
        QTest::addColumn<QByteArray>("field");
        // "middle" or "ctrl+shift+insert".
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("html");
        // What happens before the answer: "focus" moves the keyboard away; "own" makes the selection the program's.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expected");
        const QByteArray search = "TextInput { id: f; width: 200; height: 20; text: \"abc\"; selectByMouse: true }";
        const QByteArray editor = "TextArea { id: f; width: 280; height: 60; textFormat: TextEdit.RichText; "
                                  "text: \"abc\" }";
        const QByteArray bold = "<p>one <b>bold</b></p>";
        QTest::newRow("search field, middle click") << search << "middle" << QByteArray() << ""
                                                    << "abc-selected-";
        QTest::newRow("text field, middle click")
            << QByteArray("TextField { id: f; width: 200; text: \"abc\" }") << "middle" << QByteArray() << ""
            << "abc-selected-";
        QTest::newRow("plain text area, middle click")
            << QByteArray("TextArea { id: f; width: 280; height: 60; text: \"abc\" }") << "middle" << QByteArray() << ""
            << "abc-selected-";
        QTest::newRow("editor, middle click, HTML") << editor << "middle" << bold << ""
                                                    << "abcone bold";
        QTest::newRow("editor, middle click, colspan refused") << editor << "middle" << referencedColspan() << ""
                                                               << "abc-selected-";
        QTest::newRow("line edit, middle click") << QByteArray() << "middle" << QByteArray() << ""
                                                 << "abc-selected-";
        QTest::newRow("search field, Ctrl+Shift+Insert") << search << "ctrl+shift+insert" << QByteArray() << ""
                                                         << "abc-selected-";
        QTest::newRow("line edit, Ctrl+Shift+Insert") << QByteArray() << "ctrl+shift+insert" << QByteArray() << ""
                                                      << "abc-selected-";
        QTest::newRow("search field, keyboard moved before the answer") << search << "middle" << QByteArray() << "focus"
                                                                        << "abc";
        QTest::newRow("line edit, keyboard moved before the answer")
            << QByteArray() << "middle" << QByteArray() << "focus"
            << "abc";
    }
    void primarySelectionGoesIn() {
        QFETCH(QByteArray, field);
        QFETCH(QString, way);
        QFETCH(QByteArray, html);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        MemoryPasteboard pasteboard;
        pasteboard.deferLoads = true;
        pasteboard.primaryForms = {{Pasteboard::plainTextType, "-selected-"}};
        if (!html.isEmpty()) {
            pasteboard.primaryForms.append({Pasteboard::htmlType, html});
        }
        // What Ctrl+V would paste, so that a paste of the wrong selection shows.
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "-copied-"}});
        X11TextPaste paste(pasteboard);
        Field fields(field);
        QVERIFY(fields.show());
        if (way == QLatin1String("middle")) {
            fields.middleClick();
        } else {
            fields.keys(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(pasteboard.pendingLoads.size(), 1);
        QCOMPARE(fields.text(), QStringLiteral("abc"));
        if (meanwhile == QLatin1String("focus")) {
            fields.moveKeyboard();
        }
        pasteboard.finishLoads();
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(fields.text(), expected);
    }

    // The program's own selection is Qt's to paste, from memory, into a plain-text field.
    void ownSelectionStaysWithQt() {
        MemoryPasteboard pasteboard;
        pasteboard.deferLoads = true;
        X11TextPaste paste(pasteboard);
        QGuiApplication::clipboard()->setText(QStringLiteral("-own-"), QClipboard::Selection);
        QVERIFY(QGuiApplication::clipboard()->ownsSelection());
        Field fields("TextInput { id: f; width: 200; height: 20; text: \"abc\" }");
        QVERIFY(fields.show());
        fields.middleClick();
        QVERIFY(pasteboard.pendingLoads.isEmpty());
        QCOMPARE(fields.text(), QStringLiteral("abc-own-"));
    }

    // Qt Quick's text items take no drops: the line edits' refusal is the only way a drop could have come in.
    void quickTextItemsTakeNoDrops() {
        Field input("TextInput { id: f; width: 200; height: 20 }");
        Field edit("TextArea { id: f; width: 200; height: 40; textFormat: TextEdit.RichText }");
        QVERIFY(input.item && edit.item);
        QVERIFY(!input.item->flags().testFlag(QQuickItem::ItemAcceptsDrops));
        QVERIFY(!edit.item->flags().testFlag(QQuickItem::ItemAcceptsDrops));
    }
};

QUILLFEN_TEST(X11TextPasteX11Test)
#include "X11TextPasteX11Test.moc"
