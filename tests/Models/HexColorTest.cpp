/*
 * Checks the reading of hex text into a colour and the writing of a colour as hex text. Reading
 * compares each channel with a table value that packs four bytes into one integer, writing
 * compares the exact text, and roundTrip() sends 256 colours through both. colorFromHex() returns
 * an optional, so refused text is an expected outcome here. The slots share no state and can run
 * in any order.
 */
#include "Models/HexColor.h"
#include "Support/TestRegistry.h"

#include <QTest>

class HexColorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rgba"); // -1: no colour
        // Packed as red, green, blue, alpha from the high byte down: 161, 178, 195, 255. The value
        // is too large for int and turns negative, so reading() goes back to quint32 before it
        // shifts.
        const int opaque = int(0xA1B2C3FF);
        QTest::newRow("upper-case") << "#A1B2C3" << opaque;
        QTest::newRow("lower-case") << "#a1b2c3" << opaque;
        QTest::newRow("without #") << "A1B2C3" << opaque;
        QTest::newRow("blanks and line feed") << "  #A1B2C3\n" << opaque;
        QTest::newRow("eight digits, FF") << "#A1B2C3FF" << opaque;
        QTest::newRow("eight digits, 80") << "#A1B2C380" << int(0xA1B2C380);
        QTest::newRow("black") << "#000000" << int(0x000000FF);
        QTest::newRow("three digits") << "#ABC" << -1;
        QTest::newRow("five digits") << "#ABCDE" << -1;
        QTest::newRow("seven digits") << "#ABCDEF1" << -1;
        QTest::newRow("non-hexadecimal digit") << "#ABCDEG" << -1;
        QTest::newRow("trailing junk") << "#12345G" << -1;
        QTest::newRow("0x prefix") << "0x1234" << -1;
        QTest::newRow("two #") << "##A1B2C3" << -1;
        QTest::newRow("inner blank") << "#A1 2C3" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("only #") << " # " << -1;
        // The sign counts towards the length, as the number reading allows it.
        QTest::newRow("plus sign") << "+12345" << int(0x012345FF);
        QTest::newRow("minus zero") << "-00000" << int(0x000000FF);
        QTest::newRow("minus non-zero") << "-00001" << -1;
    }

    void reading() {
        QFETCH(QString, text);
        QFETCH(int, rgba);
        const auto color = colorFromHex(text);
        // -1 has the bits of 0xFFFFFFFF, so opaque white cannot stand in this table as a readable
        // colour.
        QCOMPARE(color.has_value(), rgba != -1);
        if (color) {
            const auto bits = quint32(rgba);
            QCOMPARE(color->red(), int(bits >> 24));
            QCOMPARE(color->green(), int((bits >> 16) & 0xFF));
            QCOMPARE(color->blue(), int((bits >> 8) & 0xFF));
            QCOMPARE(color->alpha(), int(bits & 0xFF));
        }
    }

    void halfOpacityIsExact() {
        const auto color = colorFromHex(u"#A1B2C380");
        QVERIFY(color);
        QCOMPARE(color->alphaF(), 128.0f / 255.0f);
    }

    void writing_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        // 0.49 * 255 = 124.95 gives 125, or 7D; 0.376 * 255 = 95.88 gives 96, or 60.
        QTest::newRow("rounds 124.95 up") << QColor::fromRgbF(1.0f, 0.49f, 0.376f) << "#FF7D60";
        QTest::newRow("half rounds away from zero") << QColor::fromRgbF(0.5f, 0.0f, 1.0f) << "#8000FF";
        QTest::newRow("opacity not written") << QColor(0x12, 0x34, 0x56, 0x10) << "#123456";
        QTest::newRow("from HSV") << QColor::fromHsv(120, 255, 255) << "#00FF00";
        QTest::newRow("extended range clamped") << QColor::fromRgbF(1.5f, -0.25f, 0.0f) << "#FF0000";
    }

    void writing() {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        QCOMPARE(hexString(color), hex);
    }

    // Every byte survives writing and reading back.
    void roundTrip() {
        for (int value = 0; value < 256; ++value) {
            // 7 shares no factor with 256, so blue also takes each byte value once, in another
            // order than red and green.
            const QColor color(value, 255 - value, (value * 7) % 256);
            const auto back = colorFromHex(hexString(color));
            QVERIFY(back);
            QCOMPARE(back->rgb(), color.rgb());
        }
    }
};

QUILLFEN_TEST(HexColorTest)
#include "HexColorTest.moc"
