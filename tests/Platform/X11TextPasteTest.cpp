#include "Platform/X11/X11TextPaste.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace {

// A shown window with the field under test and a second input to move the keyboard to.
struct Fields {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* field = nullptr;
    QQuickItem* other = nullptr;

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
        QString shown;
        QMetaObject::invokeMethod(field, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                  Q_ARG(int, field->property("length").toInt()));
        return shown;
    }
};

} // namespace

// Paste keys in the program's text fields while another client holds the clipboard: the text comes from the
// pasteboard's reader, answered later, and goes in only while the field is as it was when the keys were pressed.
class X11TextPasteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("Qt's own")); }

    void pasteKeys_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // What happens between the key and the reader's answer.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expected");
        const QByteArray input = "TextInput { id: f; width: 200; height: 20; text: \"abc\" }";
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+V over the selection") << input << int(Qt::Key_V) << ctrl << ""
                                                   << "a-pasted-c";
        QTest::newRow("Shift+Insert") << input << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << ""
                                      << "a-pasted-c";
        QTest::newRow("Controls text field")
            << QByteArray("TextField { id: f; width: 200; text: \"abc\" }") << int(Qt::Key_V) << ctrl << ""
            << "a-pasted-c";
        QTest::newRow("plain text edit") << QByteArray("TextEdit { id: f; width: 200; height: 40; text: \"abc\" }")
                                         << int(Qt::Key_V) << ctrl << ""
                                         << "a-pasted-c";
        QTest::newRow("composer text area")
            << QByteArray("TextArea { id: f; width: 200; textFormat: TextEdit.PlainText; text: \"abc\" }")
            << int(Qt::Key_V) << ctrl << ""
            << "a-pasted-c";
        QTest::newRow("typed before the answer") << input << int(Qt::Key_V) << ctrl << "type"
                                                 << "axc";
        QTest::newRow("keyboard moved before the answer") << input << int(Qt::Key_V) << ctrl << "focus"
                                                          << "abc";
        QTest::newRow("window hidden before the answer") << input << int(Qt::Key_V) << ctrl << "hide"
                                                         << "abc";
        QTest::newRow("copied over before the answer") << input << int(Qt::Key_V) << ctrl << "copy"
                                                       << "abc";
        QTest::newRow("pasted twice before the answer") << input << int(Qt::Key_V) << ctrl << "again"
                                                        << "a-pasted-c";
        // Not the reader's: read-only fields take no paste, and rich text is Qt's to read.
        QTest::newRow("read-only input") << QByteArray("TextInput { id: f; width: 200; height: 20; text: \"abc\"; "
                                                       "readOnly: true }")
                                         << int(Qt::Key_V) << ctrl << "qt"
                                         << "abc";
        QTest::newRow("rich text edit")
            << QByteArray("TextEdit { id: f; width: 200; height: 40; textFormat: TextEdit.RichText; text: \"abc\" }")
            << int(Qt::Key_V) << ctrl << "qt"
            << "aQt's ownc";
    }

    void pasteKeys() {
        QFETCH(QByteArray, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        MemoryPasteboard pasteboard;
        pasteboard.deferLoads = true;
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "-pasted-"}});
        X11TextPaste paste(pasteboard);
        Fields fields(field);
        QVERIFY(fields.window);
        fields.window->show();
        fields.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(fields.window.get()));
        fields.field->forceActiveFocus();
        QVERIFY(fields.field->hasActiveFocus());
        QMetaObject::invokeMethod(fields.field, "select", Q_ARG(int, 1), Q_ARG(int, 2));

        QTest::keyClick(fields.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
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
        pasteboard.finishLoads();
        QCOMPARE(fields.text(), expected);
    }
};

QUILLFEN_TEST(X11TextPasteTest)
#include "X11TextPasteTest.moc"
