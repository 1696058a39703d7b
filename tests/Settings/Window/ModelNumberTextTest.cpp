/*
 * Checks number handling in two layers. The lower one turns text into a number or back and is
 * strict about form; the upper one keeps per field what was typed, marks it when it does not
 * parse, and writes the option when it does. Editing moves the value after the text, and resync
 * moves the text after the value. The caller owns the option and passes it in with each call, so
 * drafts and option have to be handed over as a pair.
 */
#include "Settings/Window/ModelNumberText.h"
#include "Support/TestRegistry.h"

#include <QTest>

// The numeric option fields: what parses, what a number looks like as text, and how a field's
// typed text and its value follow each other.
class ModelNumberTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integerParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << "2048" << true << qint64(2048);
        QTest::newRow("signs") << "-12" << true << qint64(-12);
        QTest::newRow("plus") << "+7" << true << qint64(7);
        QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        // One more than the largest 64-bit value has to fail as a whole, not wrap round or stop at
        // the limit.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("point") << "1.5" << false << qint64(0);
        QTest::newRow("trailing letters") << "12abc" << false << qint64(0);
        QTest::newRow("inner blank") << "1 2" << false << qint64(0);
        // Parsing does not trim. Blanks around a number are accepted only in an edited field,
        // which the editing rows cover.
        QTest::newRow("leading blank") << " 12" << false << qint64(0);
    }
    void integerParse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        // The null pointer carries no data; its type selects the integer or the decimal parser.
        const std::optional<qint64> parsed = ModelNumberText::parse(text, static_cast<qint64*>(nullptr));
        QCOMPARE(parsed.has_value(), valid);
        // In the invalid rows the value column is only a filler and is not compared.
        if (valid) {
            QCOMPARE(*parsed, value);
        }
    }

    void decimalParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("fraction") << "0.7" << true << 0.7;
        QTest::newRow("no leading digit") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "2." << true << 2.0;
        QTest::newRow("exponent") << "-1.5e-3" << true << -0.0015;
        // The point is always a decimal point here, so this is one and not one thousand.
        QTest::newRow("thousands look") << "1.000" << true << 1.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x1p3" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // The parser itself refuses a comma, while an edited field takes the same text as 0.7.
        QTest::newRow("comma") << "0,7" << false << 0.0;
    }
    void decimalParse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const std::optional<double> parsed = ModelNumberText::parse(text, static_cast<double*>(nullptr));
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            // QCOMPARE allows plain doubles a tiny difference, which suits values such as -0.0015
            // that have no exact binary form.
            QCOMPARE(*parsed, value);
        }
    }

    void decimalText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("shortest") << 0.7 << "0.7";
        QTest::newRow("whole keeps .0") << 2.0 << "2.0";
        QTest::newRow("negative whole") << -1.0 << "-1.0";
        // The sum is not the double nearest to 0.3, so a text that reads back as the same number
        // needs all seventeen digits.
        QTest::newRow("no binary noise") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("small but plain") << 0.0001 << "0.0001";
        // Small numbers change to the exponent form between 0.0001 and 0.00001, and large ones
        // between 1e15 and 1e16.
        QTest::newRow("very small") << 0.00001 << "1e-05";
        QTest::newRow("large but exact") << 1e15 << "1000000000000000.0";
        QTest::newRow("very large") << 1e16 << "1e+16";
        QTest::newRow("very large fraction") << 1.5e20 << "1.5e+20";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void decimalText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ModelNumberText::format(value), text);
        // What is shown reads back as the same number.
        QCOMPARE(ModelNumberText::parse(text, static_cast<double*>(nullptr)), std::optional(value));
    }

    void editing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<std::optional<double>>("value");
        // Must equal the value that editing() starts from, because the invalid rows expect that
        // value to be left as it was.
        const std::optional<double> previous = 0.2;
        QTest::newRow("decimal comma") << "0,7" << false << std::optional(0.7);
        // A comma stands for the decimal point wherever it is, so this gives 1.0 and never 1000.
        QTest::newRow("comma as point, not thousands") << "1,000" << false << std::optional(1.0);
        QTest::newRow("blanks around") << " \t0.5 " << false << std::optional(0.5);
        QTest::newRow("cleared") << "" << false << std::optional<double>();
        QTest::newRow("only blanks") << "  " << false << std::optional<double>();
        QTest::newRow("letters keep the value") << "0.5x" << true << previous;
        // Spaces and tabs around a number are dropped, but a line break is not, so the field is
        // marked and keeps 0.2.
        QTest::newRow("a line break is no blank") << "0.5\n" << true << previous;
    }
    void editing() {
        QFETCH(QString, typed);
        QFETCH(bool, invalid);
        QFETCH(std::optional<double>, value);
        ModelNumberDrafts drafts;
        std::optional<double> option = 0.2;
        drafts.edit(QStringLiteral("Temperature"), typed, option);
        QCOMPARE(option, value);
        QCOMPARE(drafts.invalidFields.contains(QStringLiteral("Temperature")), invalid);
        // What was typed stays on screen as typed.
        QCOMPARE(drafts.text(QStringLiteral("Temperature"), option), typed);
    }

    void integerFieldRefusesWhatIsNoInteger() {
        ModelNumberDrafts drafts;
        std::optional<qint64> option = 5;
        // With its comma read as a point, 1,5 becomes 1.5 and is refused as a fraction; the last
        // text is a whole number but too large for 64 bits. The same drafts and option serve all
        // rounds, so the 5 has to survive each of them.
        for (const QString& typed : {QStringLiteral("1.5"), QStringLiteral("1,5"), QStringLiteral("12abc"),
                                     QStringLiteral("99999999999999999999")}) {
            drafts.edit(QStringLiteral("Seed"), typed, option);
            QCOMPARE(option, std::optional<qint64>(5));
            QVERIFY2(drafts.invalidFields.contains(QStringLiteral("Seed")), qPrintable(typed));
        }
        // Clearing the field is a valid edit: it removes both the value and the mark left by the
        // last bad text.
        drafts.edit(QStringLiteral("Seed"), QString(), option);
        QCOMPARE(option, std::nullopt);
        QVERIFY(drafts.invalidFields.isEmpty());
    }

    void resyncKeepsEquivalentTextAndReplacesTheRest() {
        ModelNumberDrafts drafts;
        std::optional<double> option;
        drafts.edit(QStringLiteral("Top P"), QStringLiteral("0,5"), option);
        // The text 0,5 reads as 0.5, which is the option's value, so resync leaves it as typed.
        drafts.resync(QStringLiteral("Top P"), option);
        QCOMPARE(drafts.text(QStringLiteral("Top P"), option), QStringLiteral("0,5"));

        // Blanks typed around a number give way to the number's own text once the value moved.
        drafts.edit(QStringLiteral("Top P"), QStringLiteral(" 0.9 "), option);
        drafts.resync(QStringLiteral("Top P"), option);
        QCOMPARE(drafts.text(QStringLiteral("Top P"), option), QStringLiteral("0.9"));

        // A red field keeps its text while nothing else moves it, and gives way to a value set elsewhere.
        drafts.edit(QStringLiteral("Top P"), QStringLiteral("abc"), option);
        QVERIFY(drafts.invalidFields.contains(QStringLiteral("Top P")));
        // The bad text left the option at 0.9. Passing 1.0 stands for a change made elsewhere,
        // which replaces the text and removes the mark.
        drafts.resync(QStringLiteral("Top P"), std::optional(1.0));
        QCOMPARE(drafts.text(QStringLiteral("Top P"), std::optional(1.0)), QStringLiteral("1.0"));
        QVERIFY(drafts.invalidFields.isEmpty());
        // A value taken away elsewhere empties the field, so the old 1.0 does not stay on screen.
        drafts.resync(QStringLiteral("Top P"), std::optional<double>());
        QCOMPARE(drafts.text(QStringLiteral("Top P"), std::optional<double>()), QString());
    }
};

QUILLFEN_TEST(ModelNumberTextTest)
#include "ModelNumberTextTest.moc"
