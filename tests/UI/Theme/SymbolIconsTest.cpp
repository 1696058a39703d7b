/*
 * Checks symbol names at two levels: as a table that leads from a name to one character of the
 * embedded font, and as pixels drawn by image and menuIcon. The drawing tests use a filled circle
 * at 24 points and scale 2, because its painted and empty places are easy to predict. The menu
 * icon test also changes the palette of the whole application, so it has to put it back before any
 * check can end the test early.
 */
#include "UI/Theme/SymbolIcons.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QFontDatabase>
#include <QRawFont>
#include <QTest>

class SymbolIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void embeddedFontHasEveryGlyphOfTheTable() {
        QVERIFY(!SymbolIcons::family().isEmpty());
        // The raw font is what Qt really resolved. For a missing family Qt quietly substitutes
        // another, so the family name is compared below before the glyphs are trusted to come from
        // the embedded font.
        const QRawFont font = QRawFont::fromFont(SymbolIcons::symbolFont(14));
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), SymbolIcons::family());
        const QStringList names = SymbolIcons::names();
        // Keeps the loop from passing on an empty or badly shortened table.
        QVERIFY(names.size() > 40);
        for (const QString& name : names) {
            const QString glyph = SymbolIcons::glyph(name);
            // One UTF-16 unit, so at(0) is the whole character; an empty glyph stops here, before
            // at(0) would read out of range.
            QCOMPARE(glyph.size(), 1);
            QVERIFY2(font.supportsCharacter(glyph.at(0)), qPrintable(name));
        }
    }

    void symbolsTheCallersName_data() {
        QTest::addColumn<QString>("name");
        // The name doubles as the row title, so a failure says which symbol is missing.
        for (const char* name : {"checkmark",
                                 "checkmark.circle.fill",
                                 "exclamationmark.triangle",
                                 "lock.shield",
                                 "text.magnifyingglass",
                                 "cursorarrow",
                                 "doc.on.clipboard",
                                 "doc.on.doc",
                                 "text.line.first.and.arrowtriangle.forward",
                                 "arrow.uturn.backward",
                                 "checkmark.icloud.fill",
                                 "ellipsis",
                                 "magnifyingglass",
                                 "xmark.circle.fill",
                                 "pause.circle",
                                 "app.dashed",
                                 "chevron.left.forwardslash.chevron.right",
                                 "text.alignleft",
                                 "doc.richtext",
                                 "link",
                                 "photo",
                                 "doc",
                                 "paintpalette"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void symbolsTheCallersName() {
        QFETCH(QString, name);
        // Asks just whether the name is known; whether the font can draw the table's glyphs is
        // tested above.
        QVERIFY(SymbolIcons::contains(name));
    }

    // An unknown or null name gives a null result, not a blank picture, so a caller can tell it by
    // isNull.
    void unknownNamesHaveNoGlyph() {
        QVERIFY(SymbolIcons::glyph(QStringLiteral("no.such.symbol")).isEmpty());
        QVERIFY(SymbolIcons::glyph(QString()).isEmpty());
        QVERIFY(SymbolIcons::image(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
        QVERIFY(SymbolIcons::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
        QVERIFY(SymbolIcons::menuIcon(QStringLiteral("no.such.symbol")).isNull());
    }

    // A menu icon takes its colour from the palette when drawn, so one made before the appearance
    // changed still stands out from the menu afterwards.
    void menuIconDrawsInThePaletteInForce_data() {
        // Three different colours show which palette entry was used. Active and selected share
        // one, the highlighted text, and disabled takes the text colour of the disabled group.
        QTest::addColumn<QIcon::Mode>("mode");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("normal") << QIcon::Normal << QColor(Qt::red);
        QTest::newRow("active") << QIcon::Active << QColor(Qt::green);
        QTest::newRow("selected") << QIcon::Selected << QColor(Qt::green);
        QTest::newRow("disabled") << QIcon::Disabled << QColor(Qt::blue);
    }
    void menuIconDrawsInThePaletteInForce() {
        QFETCH(QIcon::Mode, mode);
        QFETCH(QColor, expected);
        // Made before the palette changes; an icon that fixed its colour on creation would fail
        // the comparison below.
        const QIcon icon = SymbolIcons::menuIcon(QStringLiteral("checkmark.circle.fill"));
        QVERIFY(!icon.isNull());
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, Qt::red);
        palette.setColor(QPalette::HighlightedText, Qt::green);
        // Must come after the plain Text call, which sets the colour in all groups and would
        // overwrite the blue with red.
        palette.setColor(QPalette::Disabled, QPalette::Text, Qt::blue);
        QApplication::setPalette(palette);
        const QImage image = icon.pixmap(QSize(24, 24), 2.0, mode).toImage();
        // Restored before the checks, because a failed QCOMPARE returns at once and would leave
        // later tests with these colours. An empty palette brings back the default one.
        QApplication::setPalette(QPalette());
        QCOMPARE(image.size(), QSize(48, 48));
        // Inside the filled ring, clear in the corner.
        QCOMPARE(image.pixelColor(10, 24).rgb(), expected.rgb());
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Back on the desktop's palette, the same icon follows it.
        QCOMPARE(icon.pixmap(QSize(24, 24), 2.0, mode).toImage().pixelColor(10, 24).rgb(),
                 SymbolIcons::menuIconColor(mode).rgb());
    }

    void imageDrawsTheGlyph() {
        // Here the colour is fixed by the caller and the palette plays no part. Size times scale
        // gives 24 x 2 = 48 pixels a side.
        const QImage image = SymbolIcons::image(QStringLiteral("checkmark.circle.fill"), 24, Qt::red, 2);
        QCOMPARE(image.size(), QSize(48, 48));
        // A filled circle: solid in the middle ring, clear in the corners.
        int painted = 0;
        // Counts pixels that are more than half opaque, so faint smoothed edges do not add up.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                painted += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
            }
        }
        // The limit is 768 of 2304 pixels. A full circle 48 wide would cover about 1810, which
        // leaves ample room for a margin and the cut-out check mark.
        QVERIFY2(painted > 48 * 48 / 3, qPrintable(QString::number(painted)));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Near the left edge at half height, where the disc is widest and the check mark does not
        // reach.
        QCOMPARE(image.pixelColor(6, 24).red(), 255);
    }
};

QUILLFEN_TEST(SymbolIconsTest)
#include "SymbolIconsTest.moc"
