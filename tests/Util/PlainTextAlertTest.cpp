/*
 * Checks that PlainTextAlert::setTexts shows both texts of a message box as typed, with no markup
 * interpreted. Each data row is set on a box, read back through the box itself, and then compared
 * with the labels inside it, since those are what the user sees.
 */
#include "Util/PlainTextAlert.h"
#include "Support/TestRegistry.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

// Texts from outside (a file's name, a feed's version) in either place of an alert stay literal.
class PlainTextAlertTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textsAreShownAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        const QString image = QStringLiteral("<img src=\"file:%2Ftmp%2Fx\">z");
        const QString bold = QStringLiteral("<b>2.0</b> is now available");
        // U+202E turns the direction of the text after it; the character has to come back in
        // place, neither removed nor escaped.
        const QString override = QStringLiteral("Quillfen \u202E0.2 is now available");
        QTest::newRow("image in the text") << image << QString();
        QTest::newRow("image in the informative text") << QStringLiteral("Materials Not Ready") << image;
        QTest::newRow("bold in the informative text") << QStringLiteral("Update Available") << bold;
        QTest::newRow("right-to-left override") << override << override;
    }

    void textsAreShownAsWritten() {
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QMessageBox box;
        PlainTextAlert::setTexts(box, text, informative);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.informativeText(), informative);
        QCOMPARE(box.textFormat(), Qt::PlainText);
        QStringList shown;
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                shown.append(label->text());
            }
        }
        // Both lists are sorted because the order in which findChildren returns the labels says
        // nothing about which text is which.
        shown.sort();
        QStringList expected{text};
        if (!informative.isEmpty()) {
            expected.append(informative);
        }
        expected.sort();
        QCOMPARE(shown, expected);
    }
};

QUILLFEN_TEST(PlainTextAlertTest)
#include "PlainTextAlertTest.moc"
