/*
 * Checks how a clip's source application and the chosen colour theme become a card's accent and
 * surface colours. Theme::cardColors makes that choice and takes a SourceColor, which either hands
 * out palette slots in order of first appearance or picks a shade by hashing the identifier. The
 * slots are kept in a defaults store under mapKey, so the tests of this state each build their own
 * in-memory store and start with no assignments. Much of what is tested is when that store must
 * stay untouched. The last test goes through the shared Theme that QML uses.
 */
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/SourceColor.h"
#include "UI/Theme/Theme.h"

#include <QTest>

namespace {

// Takes 0xRRGGBB, so 0xA87532 has red 168, green 117 and blue 50.
QColor rgb(quint32 value) {
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

// Colour channels as whole bytes, so that float noise does not decide a comparison.
QString bytes(const QColor& color) {
    // An opaque A87532 becomes "168,117,50,255", which also reads well in a failure message.
    return QStringLiteral("%1,%2,%3,%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Every SourceColor made from one Sources shares its store, so a second make() stands for a
// restart with the saved data.
struct Sources {
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::unique_ptr<SourceColor> make() { return std::make_unique<SourceColor>(defaults); }
};

// The expected default and vibrant colours do not depend on this value; the accent shades do, and
// it has the same shades as the fallback for an unreadable setting.
const QString accent = QStringLiteral("#FF7D60");

} // namespace

class ThemeColorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultThemeMatchesLowerCasedKeywordsInOrder_data() {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<quint32>("accentLight");
        QTest::addColumn<quint32>("accentDark");
        QTest::addColumn<quint32>("surfaceLight");
        QTest::addColumn<quint32>("surfaceDark");
        // Each helper adds a row with one family of four colours, in the order of the columns:
        // accent light and dark, then surface light and dark. The u suffix makes the literals
        // match the quint32 columns, whose type Qt Test checks.
        const auto amber = [](const char* row, const char* id) {
            QTest::newRow(row) << QString::fromLatin1(id) << 0xA87532u << 0xE3BD7Du << 0xFCFAF5u << 0x322E27u;
        };
        const auto violet = [](const char* row, const char* id) {
            QTest::newRow(row) << QString::fromLatin1(id) << 0x8959AAu << 0xC49ADCu << 0xFBF8FCu << 0x2D2935u;
        };
        const auto teal = [](const char* row, const char* id) {
            QTest::newRow(row) << QString::fromLatin1(id) << 0x367C76u << 0x8CCDC0u << 0xF5FAF9u << 0x252F30u;
        };
        const auto blue = [](const char* row, const char* id) {
            QTest::newRow(row) << QString::fromLatin1(id) << 0x477CBAu << 0x94B9DFu << 0xF7FAFDu << 0x252D38u;
        };
        amber("notes", "org.gnome.Notes");
        violet("Xcode in mixed case", "com.apple.dt.XCode");
        violet("code editor", "code");
        // Lower-cased, this contains both "code" and "notes", so it fixes the order in which the
        // keywords are tried. The "XCode" row would miss its keyword without lower-casing.
        amber("notes wins over code", "org.example.CodeNotes");
        teal("mail", "org.gnome.Evolution.Mail");
        teal("Reminders", "com.apple.Reminders");
        blue("anything else", "firefox");
    }

    void defaultThemeMatchesLowerCasedKeywordsInOrder() {
        QFETCH(QString, bundleID);
        QFETCH(quint32, accentLight);
        QFETCH(quint32, accentDark);
        QFETCH(quint32, surfaceLight);
        QFETCH(quint32, surfaceDark);
        Sources sources;
        auto colors = sources.make();
        const Theme::CardColors card = Theme::cardColors(bundleID, ClipColorTheme::default_, accent, *colors);
        // The extra parentheses keep the macro from splitting the braced value at its comma.
        QCOMPARE(card.accent, (AdaptiveColor{rgb(accentLight), rgb(accentDark)}));
        QCOMPARE(card.surface, (AdaptiveColor{rgb(surfaceLight), rgb(surfaceDark)}));
        // The default theme hands out no palette slots.
        QVERIFY(!sources.defaults->hasStoredValue(SourceColor::mapKey));
    }

    void cardWithoutSourceIsPlainInEveryTheme_data() {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<ClipColorTheme>("theme");
        // Covers all themes, so a newly added one is tested without a change here. The row title
        // carries the theme's raw number.
        for (const ClipColorTheme theme : ClipColorThemes::all()) {
            const QByteArray name = QByteArray::number(ClipColorThemes::rawValue(theme));
            QTest::newRow(("absent, theme " + name).constData()) << true << theme;
            QTest::newRow(("empty, theme " + name).constData()) << false << theme;
        }
    }

    void cardWithoutSourceIsPlainInEveryTheme() {
        QFETCH(bool, absent);
        QFETCH(ClipColorTheme, theme);
        Sources sources;
        auto colors = sources.make();
        // A missing identifier and one that is present but empty are different values of the
        // optional, and both must count as having no source.
        const auto id = absent ? std::nullopt : std::optional<QString>(QString());
        const Theme::CardColors card = Theme::cardColors(id, theme, accent, *colors);
        QCOMPARE(card.accent, Theme::chromeTextTertiaryNS);
        QCOMPARE(card.surface, Theme::cardBodyNS);
        // A card without a source must not use up a slot, which would shift the colours of
        // applications seen later.
        QVERIFY(colors->map().isEmpty());
    }

    void vibrantSurfaceIsTheCardBodyTintedByTheAccent() {
        Sources sources;
        auto colors = sources.make();
        const Theme::CardColors card =
            Theme::cardColors(QStringLiteral("org.example.First"), ClipColorTheme::vibrant, accent, *colors);
        // The store is empty, so the first application gets slot 0. The accent is the same colour
        // in light and dark.
        const QColor a = SourceColor::vibrantPalette().at(0);
        QCOMPARE(card.accent, (AdaptiveColor{a, a}));
        // White body with 7 % of the accent in light; the dark body 2C2724 with 9 % in dark.
        const auto mix = [](int body, int tint, double f) { return qRound(body + (tint - body) * f); };
        const QColor light = card.surface.light;
        const QColor dark = card.surface.dark;
        // For an accent channel of 0 the light surface would be 255 x 0.93 = 237.15, rounded to
        // 237, and the dark red 44 x 0.91 = 40.04, rounded to 40.
        QCOMPARE(light.red(), mix(255, a.red(), 0.07));
        QCOMPARE(light.green(), mix(255, a.green(), 0.07));
        QCOMPARE(light.blue(), mix(255, a.blue(), 0.07));
        QCOMPARE(dark.red(), mix(0x2C, a.red(), 0.09));
        QCOMPARE(dark.green(), mix(0x27, a.green(), 0.09));
        QCOMPARE(dark.blue(), mix(0x24, a.blue(), 0.09));
        // The tint is blended into the body, so the surface stays opaque and does not let the
        // background through.
        QCOMPARE(dark.alpha(), 255);
    }

    // Asks SourceColor directly, where the default theme does hand out slots; Theme::cardColors
    // with that theme does not reach them.
    void paletteSlotsFollowFirstAppearanceAndWrapAfterTwelve() {
        Sources sources;
        auto colors = sources.make();
        // Thirteen identifiers for twelve slots: app.12 gets 12 % 12 = 0 and shares its colour
        // with app.0.
        for (int i = 0; i < 13; ++i) {
            const QString id = QStringLiteral("app.%1").arg(i);
            QCOMPARE(bytes(colors->color(id, ClipColorTheme::default_, accent)),
                     bytes(SourceColor::palette().at(i % 12)));
        }
        // Seen before: the same slot, no new entry.
        QCOMPARE(bytes(colors->color(QStringLiteral("app.1"), ClipColorTheme::vibrant, accent)),
                 bytes(SourceColor::vibrantPalette().at(1)));
        // app.1 got its slot under the default theme and kept it under the vibrant one, so the map
        // goes by identifier alone and the themes differ just in the palette they index.
        QCOMPARE(colors->map().size(), 13);
        // Absent and empty identifiers take slot 0 and are not remembered.
        QCOMPARE(bytes(colors->color(std::nullopt, ClipColorTheme::default_, accent)),
                 bytes(SourceColor::palette().at(0)));
        QCOMPARE(bytes(colors->color(QString(), ClipColorTheme::vibrant, accent)),
                 bytes(SourceColor::vibrantPalette().at(0)));
        QCOMPARE(colors->map().size(), 13);

        // The assignments survive a restart.
        auto restarted = sources.make();
        // The slot is stored already wrapped, as 0 and not 12.
        QCOMPARE(restarted->map().value(QStringLiteral("app.12")), 0);
        QCOMPARE(restarted->map().value(QStringLiteral("app.11")), 11);
        QCOMPARE(bytes(restarted->color(QStringLiteral("app.5"), ClipColorTheme::default_, accent)),
                 bytes(SourceColor::palette().at(5)));
    }

    void storedMapIsReadStrictly_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("knownIndex"); // slot of "known", or -1 when the map must start empty
        QTest::addColumn<int>("nextIndex");  // slot handed to a new application
        // The next slot is the number of entries in the map: two entries give 2, one gives 1, and
        // an emptied map gives 0.
        QTest::newRow("valid") << QVariant(QVariantMap{{"known", 4}, {"other", 7}}) << 4 << 2;
        // 14 % 12 = 2.
        QTest::newRow("outside 0-11 wraps") << QVariant(QVariantMap{{"known", 14}}) << 2 << 1;
        // The wrap has to yield 11 for -1, whereas the plain C++ remainder of -1 by 12 is -1 and
        // would be an invalid index.
        QTest::newRow("negative still valid") << QVariant(QVariantMap{{"known", -1}}) << 11 << 1;
        QTest::newRow("a text value empties the map")
            << QVariant(QVariantMap{{"known", 4}, {"bad", QStringLiteral("3")}}) << -1 << 0;
        // One bad value discards the good entries as well, so "known" loses its slot 4.
        QTest::newRow("a fraction empties the map") << QVariant(QVariantMap{{"known", 4}, {"bad", 2.5}}) << -1 << 0;
        QTest::newRow("not a dictionary") << QVariant(QStringLiteral("known=4")) << -1 << 0;
    }

    void storedMapIsReadStrictly() {
        QFETCH(QVariant, stored);
        QFETCH(int, knownIndex);
        QFETCH(int, nextIndex);
        Sources sources;
        sources.defaults->setValue(SourceColor::mapKey, stored);
        auto colors = sources.make();
        // Skipped when the map must start empty, because asking for "known" would then assign it
        // slot 0 and push "new" on to 1.
        if (knownIndex >= 0) {
            QCOMPARE(bytes(colors->color(QStringLiteral("known"), ClipColorTheme::default_, accent)),
                     bytes(SourceColor::palette().at(knownIndex)));
        }
        QCOMPARE(bytes(colors->color(QStringLiteral("new"), ClipColorTheme::default_, accent)),
                 bytes(SourceColor::palette().at(nextIndex)));
        // The next assignment writes the whole map back as a dictionary of integers.
        const QVariantMap written = sources.defaults->value(SourceColor::mapKey).toMap();
        QCOMPARE(written.value(QStringLiteral("new")), QVariant(nextIndex));
    }

    // The second argument is the number of rows, and the result is the hash modulo that: the hash
    // given for "é" leaves 5 when divided by 10. These values decide colours, so a different hash
    // would recolour existing sources.
    void stableIndex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QString() << 3;
        QTest::newRow("unknown") << QStringLiteral("unknown") << 3;
        QTest::newRow("abc") << QStringLiteral("abc") << 9;
        // UTF-8 bytes, not UTF-16 units: "é" is two bytes.
        QTest::newRow("non-ASCII") << QStringLiteral("\u00e9") << 5; // hash 0x99850A00C486B16B
    }

    void stableIndex() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(SourceColor::stableIndex(text, 10), expected);
    }

    void accentShadesFallBackToTheDefaultAccent() {
        Sources sources;
        auto colors = sources.make();
        const QList<QColor> fallback = colors->accentShades(QStringLiteral("not a colour"));
        // Checked first, since the loop below indexes ten entries in both lists.
        QCOMPARE(fallback.size(), 10);
        const QList<QColor> coral = colors->accentShades(accent);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(bytes(fallback.at(i)), bytes(coral.at(i)));
        }
        // Rows keep their order: the table runs from its darkest to its lightest shade.
        QVERIFY(coral.first().valueF() < coral.last().valueF());
    }

    void accentShadeRowFollowsTheIdentifierHash() {
        Sources sources;
        auto colors = sources.make();
        const QList<QColor> shades = colors->accentShades(QStringLiteral("#3366CC"));
        // "abc" hashes to row 9, as the stableIndex rows show. The same accent has to go to both
        // calls, because the shades are derived from it.
        QCOMPARE(bytes(colors->color(QStringLiteral("abc"), ClipColorTheme::accentShades, QStringLiteral("#3366CC"))),
                 bytes(shades.at(9)));
        // An absent source uses "unknown", which hashes to row 3.
        QCOMPARE(bytes(colors->color(std::nullopt, ClipColorTheme::accentShades, QStringLiteral("#3366CC"))),
                 bytes(shades.at(3)));
        // The row comes from the hash alone, so nothing has to be remembered and no slot is taken.
        QVERIFY(colors->map().isEmpty());
    }

    void accentShadeClampsSaturationAndBrightness() {
        Sources sources;
        auto colors = sources.make();
        // Grey has no saturation and a dark base: saturation lifts to at least 0.60, the base
        // brightness counts as 0.66 before the row's offset.
        const QList<QColor> shades = colors->accentShades(QStringLiteral("#202020"));
        // Compared in whole percent, because QColor rounds its channels when it stores them.
        QCOMPARE(qRound(shades.at(0).hsvSaturationF() * 100), 60);
        QCOMPARE(qRound(shades.at(0).valueF() * 100), 32); // 0.66 - 0.34
        // 0.66 + 0.35 would be 1.01, so the result is held at 0.98.
        QCOMPARE(qRound(shades.at(9).valueF() * 100), 98); // 0.66 + 0.35 capped
        // A hue pushed below 0 continues just under 1: red (hue 0) with row 0's -0.055.
        const QList<QColor> red = colors->accentShades(QStringLiteral("#FF0000"));
        // 0 - 0.055 wraps to 0.945, which is 945 in thousandths. Without the wrap the hue would be
        // outside the range QColor accepts.
        QCOMPARE(qRound(red.at(0).hsvHueF() * 1000), 945);
    }

    void vibrantPaletteStaysWithinItsBounds() {
        QCOMPARE(SourceColor::vibrantPalette().size(), 12);
        for (const QColor& c : SourceColor::vibrantPalette()) {
            // The limits are 0.92 to 0.99 for saturation and 0.68 to 0.90 for brightness, each
            // widened by 0.001 for rounding.
            QVERIFY(c.hsvSaturationF() >= 0.919 && c.hsvSaturationF() <= 0.991);
            QVERIFY(c.valueF() >= 0.679 && c.valueF() <= 0.901);
        }
    }

    // QML passes the theme as a raw number, where 0 gives the default theme's colours, and a flag
    // that picks the dark half of each pair. The result is a map of plain colours.
    void qmlCardColorsResolveTheAppearance() {
        Theme& theme = Theme::shared();
        const QVariantMap light = theme.cardColorsFor(QStringLiteral("org.gnome.Notes"), 0, accent, false);
        const QVariantMap dark = theme.cardColorsFor(QStringLiteral("org.gnome.Notes"), 0, accent, true);
        QCOMPARE(light.value(QStringLiteral("accent")).value<QColor>(), rgb(0xA87532));
        QCOMPARE(dark.value(QStringLiteral("surface")).value<QColor>(), rgb(0x322E27));
        // An empty identifier counts as no source here too, so theme 1 has no effect and the dark
        // card body comes back.
        const QVariantMap plain = theme.cardColorsFor(QString(), 1, accent, true);
        QCOMPARE(plain.value(QStringLiteral("surface")).value<QColor>(), rgb(0x2C2724));
    }
};

QUILLFEN_TEST(ThemeColorsTest)
#include "ThemeColorsTest.moc"
