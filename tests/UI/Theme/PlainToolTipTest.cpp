/*
 * Creates a PlainToolTip from inline QML for texts that hold markup or a direction control
 * character, and checks that its content item holds the exact string and is set to plain text.
 */
#include "Support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <memory>

// Tool tips naming things from outside show the name as written, where the style's own would read it as markup.
class PlainToolTipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheTextAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("Allow clips from <b>Editor</b>");
        // Read as rich text, this tag would turn into an image loaded from a local path.
        QTest::newRow("image of a local file") << QStringLiteral("Allow clips from <img src=\"file:%2Ftmp%2Fx\">z");
        // U+202E is invisible and reverses the display of what follows; it must stay in the
        // string.
        QTest::newRow("right-to-left override") << QStringLiteral("Allow clips from \u202Erotide");
    }

    void showsTheTextAsWritten() {
        QFETCH(QString, text);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillfen\nPlainToolTip {}", QUrl());
        std::unique_ptr<QObject> tip(component.createWithInitialProperties({{QStringLiteral("text"), text}}));
        QVERIFY2(tip, qPrintable(component.errorString()));
        // The content item draws the text, so it is checked instead of the tip's own property.
        auto* content = tip->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QCOMPARE(content->property("text").toString(), text);
        // The string alone proves little: with automatic format detection it would be equal, yet
        // drawn as markup.
        QCOMPARE(content->property("textFormat").toInt(), int(Qt::PlainText));
    }
};

QUILLFEN_TEST(PlainToolTipTest)
#include "PlainToolTipTest.moc"
