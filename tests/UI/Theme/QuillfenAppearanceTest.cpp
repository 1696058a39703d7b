/*
 * Checks how the choice of light, dark or system is resolved, stored and passed on to the theme,
 * the Widgets palette and tooltips, and also covers the icon shape, code detection and fonts. An
 * explicit choice wins; otherwise the desktop's scheme decides, and failing that the lightness of
 * the palette's window colour. Many tests use a fixture with a scripted scheme source, so no real
 * desktop is needed. The Widgets tests change application-wide palettes and rely on the Theme's
 * destruction to put them back.
 */
#include "UI/Theme/QuillfenAppearance.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedColorSchemeSource.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/QuillfenCut.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// Stand for a light and a dark desktop palette where the desktop states no preference.
const QColor lightWindow = QColor(0xEF, 0xEF, 0xEF);
const QColor darkWindow = QColor(0x2A, 0x2A, 0x2A);

// A theme whose scheme source and palette colour are both in the test's hands. With the defaults
// it resolves to light.
struct ThemeFixture {
    std::shared_ptr<ScriptedColorSchemeSource> source;
    QColor paletteWindow;
    // Declared last because its callback reads paletteWindow through this: the colour must exist
    // before the theme and outlive it. For the same reason the fixture must stay where it was
    // built.
    Theme theme;

    explicit ThemeFixture(ColorScheme scheme = ColorScheme::noPreference, QColor palette = lightWindow)
        : source(std::make_shared<ScriptedColorSchemeSource>(scheme)), paletteWindow(palette),
          theme(source, [this] { return paletteWindow; }) {}
};

} // namespace

class QuillfenAppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolution_data() {
        QTest::addColumn<QuillfenAppearance>("choice");
        QTest::addColumn<ColorScheme>("portal");
        QTest::addColumn<QColor>("palette");
        QTest::addColumn<bool>("dark");
        using A = QuillfenAppearance;
        // The palette says the opposite of the portal here and in the next row, which shows that
        // the portal's answer comes first.
        QTest::newRow("system, portal dark") << A::System << ColorScheme::dark << lightWindow << true;
        QTest::newRow("system, portal light") << A::System << ColorScheme::light << darkWindow << false;
        QTest::newRow("system, no preference, dark palette")
            << A::System << ColorScheme::noPreference << darkWindow << true;
        QTest::newRow("system, no preference, light palette")
            << A::System << ColorScheme::noPreference << lightWindow << false;
        // An invalid colour says nothing about lightness, so the result falls back to light.
        QTest::newRow("system, no preference, no palette")
            << A::System << ColorScheme::noPreference << QColor() << false;
        // An explicit choice wins even when portal and palette agree against it.
        QTest::newRow("light over a dark portal") << A::Light << ColorScheme::dark << darkWindow << false;
        QTest::newRow("dark over a light portal") << A::Dark << ColorScheme::light << lightWindow << true;
        QTest::newRow("dark, no preference") << A::Dark << ColorScheme::noPreference << lightWindow << true;
    }

    void resolution() {
        QFETCH(QuillfenAppearance, choice);
        QFETCH(ColorScheme, portal);
        QFETCH(QColor, palette);
        QFETCH(bool, dark);
        QCOMPARE(QuillfenAppearances::resolvesDark(choice, portal, palette), dark);

        // The same row goes through a real Theme, so the theme and the static function cannot come
        // to differ.
        ThemeFixture f(portal, palette);
        f.theme.setAppearance(choice);
        QCOMPARE(f.theme.isDark(), dark);
        QCOMPARE(f.theme.window(), dark ? Theme::windowNS.dark : Theme::windowNS.light);
    }

    void storedChoice_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QuillfenAppearance>("expected");
        // An invalid variant stands for a key that was not stored at all.
        QTest::newRow("missing") << QVariant() << QuillfenAppearance::System;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << QuillfenAppearance::Light;
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << QuillfenAppearance::Dark;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << QuillfenAppearance::System;
        // Stored text must match exactly. Another case or a leading blank falls back to System.
        QTest::newRow("Dark, capital D") << QVariant(QStringLiteral("Dark")) << QuillfenAppearance::System;
        QTest::newRow("padded") << QVariant(QStringLiteral(" dark")) << QuillfenAppearance::System;
        QTest::newRow("a number") << QVariant(1) << QuillfenAppearance::System;
    }

    void storedChoice() {
        QFETCH(QVariant, stored);
        QFETCH(QuillfenAppearance, expected);
        MemoryUserDefaults defaults;
        // Storing an invalid variant would not be the same case as a missing key, so nothing is
        // written for it.
        if (stored.isValid()) {
            defaults.setValue(QuillfenAppearances::appearanceKey, stored);
        }
        QCOMPARE(QuillfenAppearances::current(defaults), expected);
    }

    void applyStoresOnlyWhenAskedTo() {
        MemoryUserDefaults defaults;
        defaults.setValue(QuillfenAppearances::appearanceKey, QStringLiteral("dark"));
        ThemeFixture f;
        // The fixture starts out light, so the count goes up just when the colours in force really
        // change.
        QSignalSpy palette(&f.theme, &Theme::paletteChanged);

        // A launch override: in force now, the stored choice untouched.
        QuillfenAppearances::apply(QuillfenAppearance::Light, false, defaults, f.theme);
        QCOMPARE(f.theme.appearance(), QuillfenAppearance::Light);
        QCOMPARE(defaults.value(QuillfenAppearances::appearanceKey), QVariant(QStringLiteral("dark")));
        QCOMPARE(QuillfenAppearances::current(defaults), QuillfenAppearance::Dark);
        QCOMPARE(palette.count(), 0); // the light palette was already in force

        // The user's pick from the menu: stored, then applied.
        QuillfenAppearances::apply(QuillfenAppearance::Dark, true, defaults, f.theme);
        QCOMPARE(defaults.value(QuillfenAppearances::appearanceKey), QVariant(QStringLiteral("dark")));
        QVERIFY(f.theme.isDark());
        QCOMPARE(palette.count(), 1);
        // The fixture's source has no preference and its palette is light, so System turns the
        // theme from dark to light: the second change.
        QuillfenAppearances::apply(QuillfenAppearance::System, true, defaults, f.theme);
        QCOMPARE(defaults.value(QuillfenAppearances::appearanceKey), QVariant(QStringLiteral("system")));
        QVERIFY(!f.theme.isDark());
        QCOMPARE(palette.count(), 2);
    }

    void themeFollowsTheDesktopOnlyWhileFollowingTheSystem() {
        ThemeFixture f;
        QSignalSpy palette(&f.theme, &Theme::paletteChanged);
        // The choice is still System, so the desktop's change goes straight through.
        f.source->setColorScheme(ColorScheme::dark);
        QVERIFY(f.theme.isDark());
        QCOMPARE(palette.count(), 1);

        f.theme.setAppearance(QuillfenAppearance::Light);
        QVERIFY(!f.theme.isDark());
        // With Light forced, neither of these changes touches the colours. The count stays at 2:
        // one for the desktop going dark, one for the switch to Light.
        f.source->setColorScheme(ColorScheme::light);
        f.source->setColorScheme(ColorScheme::dark);
        QVERIFY(!f.theme.isDark());
        QCOMPARE(palette.count(), 2);
        // The desktop's own answer is still known, for the status icon.
        QVERIFY(f.theme.isSystemDark());
    }

    // Menus and alerts are Widgets: they draw with the application palette, so it must be as light
    // or dark as the appearance in force, and our own palette must never pass for the desktop's.
    void widgetsTakeOurPaletteOnlyWhileTheDesktopDisagrees() {
        const QPalette desktop = QApplication::palette();
        // The test needs a light application palette to start from; otherwise the light steps
        // below could not expect the desktop's own palette.
        QVERIFY(desktop.color(QPalette::Window).lightnessF() > 0.5);
        auto source = std::make_shared<ScriptedColorSchemeSource>();
        {
            // Lives in an inner scope so that its destruction, and the clean-up that follows from
            // it, is part of the test.
            Theme theme(source);
            QuillfenAppearances::followWithWidgets(theme);
            // Following alone changes nothing while theme and desktop palette are both light.
            QCOMPARE(QApplication::palette(), desktop);

            theme.setAppearance(QuillfenAppearance::Dark);
            QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::windowNS.dark);
            QCOMPARE(QApplication::palette().color(QPalette::Text), Theme::chromeTextPrimaryNS.dark);
            QCOMPARE(QApplication::palette().color(QPalette::HighlightedText), Theme::onAccentNS.dark);
            // The application palette is now ours and dark, but the desktop's colour must still be
            // reported. If ours were taken for it, going back to System below would find a dark
            // window and stay dark.
            QCOMPARE(QuillfenAppearances::desktopWindowColor(), desktop.color(QPalette::Window));

            theme.setAppearance(QuillfenAppearance::System);
            QVERIFY(!theme.isDark());
            QCOMPARE(QApplication::palette(), desktop);

            // The desktop says dark, its palette is light.
            source->setColorScheme(ColorScheme::dark);
            QVERIFY(theme.isDark());
            QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::windowNS.dark);
            // The scheme is still dark but the desktop's palette is light, so a light appearance
            // can use that palette unchanged.
            theme.setAppearance(QuillfenAppearance::Light);
            QCOMPARE(QApplication::palette(), desktop);
            // Leaves our palette in force, so that the end of the scope has something to undo.
            theme.setAppearance(QuillfenAppearance::Dark);
        }
        QCOMPARE(QApplication::palette(), desktop);
    }

    // Widgets tooltips (the tray icon's, a menu entry's) keep a palette of their own: in the dark
    // appearance they stayed light yellow.
    void tooltipsFollowTheAppearance_data() {
        QTest::addColumn<QuillfenAppearance>("appearance");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << QuillfenAppearance::Dark << true;
        QTest::newRow("dark, then light again") << QuillfenAppearance::Light << false;
    }
    void tooltipsFollowTheAppearance() {
        QFETCH(QuillfenAppearance, appearance);
        QFETCH(bool, dark);
        // QToolTip has a palette separate from the application's, so it is saved and compared by
        // itself.
        const QPalette desktop = QToolTip::palette();
        auto source = std::make_shared<ScriptedColorSchemeSource>();
        {
            Theme theme(source);
            QuillfenAppearances::followWithWidgets(theme);
            // Both rows pass through Dark first. The second row then shows that a tooltip palette
            // once replaced is given back.
            theme.setAppearance(QuillfenAppearance::Dark);
            theme.setAppearance(appearance);
            const QPalette tips = QToolTip::palette();
            QCOMPARE(tips.color(QPalette::ToolTipBase).lightnessF() < 0.5, dark);
            // Text and background must stay far apart in lightness; a dark background with dark
            // text would pass the check above.
            QVERIFY(std::abs(tips.color(QPalette::ToolTipText).lightnessF() -
                             tips.color(QPalette::ToolTipBase).lightnessF()) > 0.5);
            if (!dark)
                QCOMPARE(tips, desktop);
        }
        QCOMPARE(QToolTip::palette(), desktop);
    }

    void widgetPaletteKeepsTextReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void widgetPaletteKeepsTextReadable() {
        QFETCH(bool, dark);
        const QPalette palette = QuillfenAppearances::widgetPalette(dark);
        // Difference in lightness between text and background, from 0 to 1, as a rough measure of
        // contrast: black on white gives 1.
        const auto gap = [&palette](QPalette::ColorGroup group, QPalette::ColorRole text, QPalette::ColorRole back) {
            return std::abs(palette.color(group, text).lightnessF() - palette.color(group, back).lightnessF());
        };
        QCOMPARE(palette.color(QPalette::Window).lightnessF() < 0.5, dark);
        // The demands fall with the role: plain text on the window needs the widest gap, text on
        // the highlight colour the smallest.
        QVERIFY(gap(QPalette::Active, QPalette::Text, QPalette::Window) > 0.6);
        QVERIFY(gap(QPalette::Active, QPalette::ButtonText, QPalette::Button) > 0.5);
        QVERIFY(gap(QPalette::Active, QPalette::HighlightedText, QPalette::Highlight) > 0.3);
        // Disabled text is fainter than enabled text, yet still there.
        QVERIFY(gap(QPalette::Disabled, QPalette::Text, QPalette::Window) <
                gap(QPalette::Active, QPalette::Text, QPalette::Window));
        QVERIFY(gap(QPalette::Disabled, QPalette::Text, QPalette::Window) > 0.15);
    }

    void titles() {
        QCOMPARE(QuillfenAppearances::title(QuillfenAppearance::System), QStringLiteral("Follow System"));
        QCOMPARE(QuillfenAppearances::title(QuillfenAppearance::Light), QStringLiteral("Light"));
        QCOMPARE(QuillfenAppearances::title(QuillfenAppearance::Dark), QStringLiteral("Dark"));
    }

    void cutPathScalesThenTranslates() {
        // The design is 24 by 24, so this rectangle stretches it by 2 across and by 1 down. The
        // unequal factors and the offset expose swapped axes or a wrong order.
        const QRectF rect(10, 20, 48, 24);
        const QPainterPath path = QuillfenCut::path(rect);
        // The first point is (3, 7) in the design: 10 + 3 * 2 = 16 and 20 + 7 = 27. Moving before
        // scaling would give x = (10 + 3) * 2 = 26.
        QCOMPARE(path.elementAt(0).x, 16.0);
        QCOMPARE(path.elementAt(0).y, 27.0);
        // With this rule an inner outline cuts a hole whichever way it is drawn.
        QCOMPARE(path.fillRule(), Qt::OddEvenFill);
        // Maps a design point into the rectangle with the same scale and offset that the path
        // should have.
        const auto at = [&rect](qreal x, qreal y) { return QPointF(rect.x() + x * 2, rect.y() + y); };
        QVERIFY(path.contains(at(5, 4)));    // the body
        QVERIFY(!path.contains(at(12, 9)));  // the hole
        QVERIFY(path.contains(at(19, 20)));  // the dot
        QVERIFY(!path.contains(at(12, 19))); // between stem and dot
    }

    void menuIconShowsTheHoleAndTheDot() {
        const QImage image = QuillfenAppearances::menuIconImage(2, Qt::black);
        // 22 points at scale 2 are 44 pixels. The image also carries its scale, so its size in
        // points stays 22.
        QCOMPARE(image.size(), QSize(44, 44));
        QCOMPARE(image.deviceIndependentSize(), QSizeF(22, 22));
        // Design point (x, y) on the 18-point glyph framed 2 points in, at scale 2.
        const auto pixel = [&image](qreal x, qreal y) {
            // Design point (5, 4) gives x = (2 + 3.75) * 2 = 11.5, rounded to 12, and y = (2 + 3)
            // * 2 = 10.
            return image.pixelColor(qRound((2 + x * 18 / 24) * 2), qRound((2 + y * 18 / 24) * 2));
        };
        QCOMPARE(pixel(5, 4).alpha(), 255);   // body
        QCOMPARE(pixel(12, 9).alpha(), 0);    // hole
        QCOMPARE(pixel(19, 20).alpha(), 255); // dot
        // The mask drops the alpha byte, leaving the colour, which must be the black that was
        // asked for.
        QCOMPARE(pixel(5, 4).rgb() & 0xFFFFFF, 0u);
        // The corners lie in the 2-point frame around the glyph, so they stay transparent.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(43, 0).alpha(), 0);

        const QIcon icon = QuillfenAppearances::menuIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), 2);
    }

    void isCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("code");
        QTest::newRow("function") << QStringLiteral("func greet() {}") << true;
        // Keywords are matched with their case, so a sentence that starts with a capital is not
        // taken for code.
        QTest::newRow("capitalised keyword") << QStringLiteral("Func greet() {}") << false;
        // The keyword needs a blank after it; otherwise words that merely begin with "func" would
        // count.
        QTest::newRow("keyword without blank") << QStringLiteral("function") << false;
        // Compiler messages count as code as well, though they are not source text.
        QTest::newRow("compiler message") << QStringLiteral("main.cpp:3: error: expected ';'") << true;
        QTest::newRow("Error: capitalised") << QStringLiteral("Error: nothing") << false;
        QTest::newRow("actor annotation") << QStringLiteral("@MainActor class A") << true;
        QTest::newRow("plain sentence") << QStringLiteral("Meet me at noon.") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void isCode() {
        QFETCH(QString, text);
        QFETCH(bool, code);
        QCOMPARE(QuillfenTypography::isCode(text), code);
    }

    void typography() {
        QCOMPARE(QuillfenTypography::hero().pixelSize(), 18);
        QCOMPARE(QuillfenTypography::hero().weight(), QFont::Medium);
        QCOMPARE(QuillfenTypography::body().weight(), QFont::Normal);
        QCOMPARE(QuillfenTypography::caption().pixelSize(), 11);
        // QFontInfo describes the font that was really found, not the one asked for, so this needs
        // a fixed-pitch font on the machine.
        QVERIFY(QFontInfo(QuillfenTypography::code()).fixedPitch());
        QVERIFY(!QFontInfo(QuillfenTypography::body()).fixedPitch());
    }
};

QUILLFEN_TEST(QuillfenAppearanceTest)
#include "QuillfenAppearanceTest.moc"
