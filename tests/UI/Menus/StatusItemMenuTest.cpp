/*
 * Builds the tray menu and the More menu from one set of app commands and checks the tray menu's
 * entries, titles, enabled state and icons as the queue, conversations, pause state, modal
 * windows, language and theme change. A test sets up a Harness first and then constructs a
 * StatusItemMenu on its commands, so the menu starts from that state; later changes reach it
 * through populate(), the menu's own signals, an action's trigger or a settings switch. Menus are
 * read as lists of actions without being opened, except in the icon test, which renders one to an
 * image and measures pixels. The language and the theme are shared by the whole program, so the
 * tests that change them put them back.
 */
#include "UI/Menus/StatusItemMenu.h"
#include "Support/TestRegistry.h"
#include "UI/Menus/AppMenuCommandsFixture.h"
#include "UI/Toolbar/BarToolbarMenu.h"

#include "Language/Localization.h"
#include "Platform/Offline/ScriptedColorSchemeSource.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

using namespace MenuFixture;
using Command = AppMenuCommands::Command;

namespace {

double luminance(const QColor& color) {
    // The weights add up to 1, so black gives 0, white gives 1 and a grey gives its own channel
    // value: 240 of 255 comes out at about 0.94.
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

// How far the icon of `item` stands out from the menu's background: the largest luminance
// difference between a pixel of the icon's column (inside the frame, before the title starts) and
// the background at the item's far right.
double iconContrast(QMenu& menu, QAction* item) {
    // Polishing applies the style's fonts and metrics, which sizeHint() and the item geometry
    // depend on; the menu is never shown, so this has to be asked for here.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage shot = menu.grab().toImage();
    // actionGeometry() answers in logical pixels while the image is addressed in device pixels, so
    // each point is multiplied by the ratio: at a ratio of 2, (10, 40) reads the pixel at (20,
    // 80).
    const qreal scale = shot.devicePixelRatio();
    const QRect row = menu.actionGeometry(item);
    // The sample has to hit bare background, so this suits entries with no submenu arrow or
    // shortcut text at the right edge.
    const QColor background = shot.pixelColor(QPoint(row.right() - 3, row.center().y()) * scale);
    // The maximum is taken rather than an average, so one fully drawn pixel of a thin icon is
    // enough. An empty icon column leaves the result near 0.
    double contrast = 0;
    for (int y = row.top() + 3; y <= row.bottom() - 3; ++y) {
        for (int x = row.left() + 4; x < row.left() + 22; ++x)
            contrast =
                std::max(contrast, std::abs(luminance(shot.pixelColor(QPoint(x, y) * scale)) - luminance(background)));
    }
    return contrast;
}

// A theme of its own for one test, following the desktop's palette of the offscreen platform (light),
// with Widgets following it; the desktop's palette is back once it goes.
struct WidgetsThemeScope {
    WidgetsThemeScope() {
        Theme::setShared(std::make_unique<Theme>(std::make_shared<ScriptedColorSchemeSource>()));
        // Has to follow setShared(), since it is handed whichever theme is shared at that moment.
        QuillfenAppearances::followWithWidgets(Theme::shared());
    }
    ~WidgetsThemeScope() { Theme::setShared(nullptr); }
};

} // namespace

class StatusItemMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuFollowsQueueAndConversations_data() {
        QTest::addColumn<int>("queueCount");
        QTest::addColumn<int>("conversations");
        QTest::addColumn<QStringList>("outline");
        const QString open = QStringLiteral("Open Quillfen");
        // The outline notation writes a separator as "-" and a submenu as its title with the
        // entries in braces. These entries close the menu in every row.
        const QStringList tail{QStringLiteral("Settings…"),
                               QStringLiteral("Check for Updates"),
                               QStringLiteral("Pause Quillfen"),
                               QStringLiteral("Clear History"),
                               QStringLiteral("-"),
                               QStringLiteral("About Quillfen"),
                               QStringLiteral("Quit Quillfen")};
        QTest::newRow("plain") << 0 << 0 << (QStringList{open, QStringLiteral("Browser Links"), "-"} + tail);
        // A running queue adds its two entries as a group with a separator of its own, between the
        // links and the tail.
        QTest::newRow("queue") << 2 << 0
                               << (QStringList{open, QStringLiteral("Browser Links"), "-", QStringLiteral("Paste Next"),
                                               QStringLiteral("End Queue"), "-"} +
                                   tail);
        QTest::newRow("two conversations")
            << 0 << 2
            << (QStringList{open, QStringLiteral("Browser Links"), "-",
                            QStringLiteral("AI Conversations {Conversation 1, Conversation 2}"), "-"} +
                tail);
    }
    void menuFollowsQueueAndConversations() {
        QFETCH(int, queueCount);
        QFETCH(int, conversations);
        QFETCH(QStringList, outline);
        Harness h;
        // With no shortcut set, the Open entry has no shortcut text after its title and can be
        // compared literally.
        h.settings->setHotkeyKeyCode(-1);
        h.queue = {queueCount, 0, false};
        h.conversationCount = conversations;
        StatusItemMenu status(*h.commands);
        // Qualified because the fetched variable of the same name hides the function here.
        QCOMPARE(MenuFixture::outline(*status.menu()), outline);
    }

    void rebuildRenumbersConversations() {
        Harness h;
        h.conversationCount = 2;
        StatusItemMenu status(*h.commands);
        h.conversationCount = 1;
        // The count went from 2 to 1 after the menu was built; populate() reads it again and
        // refills the same menu.
        status.populate();
        // Index 3 follows from the order without a queue: Open at 0, Browser Links at 1, a
        // separator at 2, then the conversations.
        QMenu* submenu = status.menu()->actions().at(3)->menu();
        QVERIFY(submenu);
        QCOMPARE(submenu->actions().size(), 1);
        QCOMPARE(submenu->actions().first()->text(), QStringLiteral("Conversation 1"));
        submenu->actions().first()->trigger();
        // Exactly one log entry shows that the rebuilt action runs its command once, with the new
        // number.
        QCOMPARE(h.log, QStringList{QStringLiteral("conversation 1")});
        QCOMPARE(status.trayIcon().contextMenu(), status.menu());
    }

    void openingRefreshesTitleAndUpdates() {
        Harness h;
        h.settings->setHotkeyKeyCode(-1);
        StatusItemMenu status(*h.commands);
        h.settings->setHotkeyKeyCode(9);
        h.canCheck = false;
        // Emitting the signal by hand runs what an opening would run, without a popup. Both values
        // above were changed after construction, so the checks below depend on this refresh.
        Q_EMIT status.menu()->aboutToShow();
        QCOMPARE(h.commands->action(Command::open)->text(),
                 QStringLiteral("Open Quillfen   ") + h.settings->hotkeyDisplay());
        QVERIFY(!h.commands->action(Command::checkForUpdates)->isEnabled());
    }

    void pauseSwapsIconAndTitle() {
        Harness h;
        StatusItemMenu status(*h.commands);
        // The key identifies an icon's contents, so it is taken while running and a different key
        // later proves that the icon was replaced.
        const qint64 running = status.trayIcon().icon().cacheKey();
        QCOMPARE(status.trayIcon().toolTip(), QStringLiteral("Quillfen"));
        h.commands->action(Command::togglePause)->trigger();
        QVERIFY(status.trayIcon().icon().cacheKey() != running);
        QVERIFY(outline(*status.menu()).contains(QStringLiteral("Resume Quillfen")));
        h.commands->action(Command::togglePause)->trigger();
        QVERIFY(outline(*status.menu()).contains(QStringLiteral("Pause Quillfen")));
        QVERIFY(!status.trayIcon().icon().isNull());
    }

    // While a modal window holds the program the tray menu still opens; only what needs no window
    // of its own stays enabled, and everything comes back once the menu closes.
    void onlyWindowlessEntriesWhileAModalWindowHolds_data() {
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all{
            QStringLiteral("Open Quillfen"), QStringLiteral("Browser Links"),     QStringLiteral("AI Conversations"),
            QStringLiteral("Settings…"),     QStringLiteral("Check for Updates"), QStringLiteral("Pause Quillfen"),
            QStringLiteral("Clear History"), QStringLiteral("About Quillfen"),    QStringLiteral("Quit Quillfen")};
        QTest::newRow("no modal window") << false << all;
        QTest::newRow("modal window") << true
                                      << QStringList{QStringLiteral("Pause Quillfen"), QStringLiteral("Quit Quillfen")};
    }
    void onlyWindowlessEntriesWhileAModalWindowHolds() {
        QFETCH(bool, modal);
        QFETCH(QStringList, enabled);
        Harness h;
        h.settings->setHotkeyKeyCode(-1);
        h.conversationCount = 1;
        StatusItemMenu status(*h.commands);
        const auto enabledEntries = [&status] {
            QStringList titles;
            for (QAction* entry : status.menu()->actions()) {
                // The Open title may carry a shortcut after three spaces; the part before them is
                // kept.
                if (!entry->isSeparator() && entry->isEnabled())
                    titles.append(entry->text().section(QStringLiteral("   "), 0, 0));
            }
            return titles;
        };
        // Taken before any modal window exists, as the state that must return after the menu
        // closes.
        const QStringList before = enabledEntries();
        QWindow editor;
        editor.setModality(Qt::ApplicationModal);
        editor.setGeometry(100, 100, 300, 200);
        // Both rows create the editor, but it blocks nothing until it is shown, so the first row
        // expects all nine entries enabled.
        if (modal)
            editor.show();

        Q_EMIT status.menu()->aboutToShow();
        QCOMPARE(enabledEntries(), enabled);
        // The menu holds no entry back from a later opening.
        Q_EMIT status.menu()->aboutToHide();
        editor.hide();
        QCOMPARE(enabledEntries(), before);
    }

    // One command, one action: what the tray menu and the More menu offer alike is the same object.
    void sharedActionsWithMoreMenu_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("settings") << Command::settings;
        QTest::newRow("clear history") << Command::clearHistory;
        QTest::newRow("about") << Command::about;
        QTest::newRow("quit") << Command::quit;
    }
    void sharedActionsWithMoreMenu() {
        QFETCH(Command, command);
        Harness h;
        StatusItemMenu status(*h.commands);
        const auto more = BarToolbarMenu::buildMenu(*h.commands);
        QAction* shared = h.commands->action(command);
        // The lists hold pointers, so contains() compares identity: an equal looking copy of the
        // action would fail.
        QVERIFY(status.menu()->actions().contains(shared));
        QVERIFY(more->actions().contains(shared));
    }

    // The tray menu is built once; a live switch of the language left its entries in the old one.
    void trayMenuFollowsTheLanguage() {
        Localization& localization = Localization::shared();
        // The language belongs to the whole program and outlives this test, so the one in force is
        // kept for putting back.
        const AppLanguage before = localization.language();
        localization.setLanguage(AppLanguage::English);
        Harness h;
        StatusItemMenu status(*h.commands);
        const auto titles = [&status] {
            QStringList texts;
            for (QAction* entry : status.menu()->actions())
                texts.append(entry->text());
            return texts;
        };
        QVERIFY(titles().contains(QStringLiteral("Settings…")));
        localization.setLanguage(AppLanguage::German);
        // The titles are copied out before the language is restored, and the checks come after
        // that: a failing QVERIFY2 returns at once and would otherwise leave German set for later
        // tests. Nothing calls populate() here, so the switch itself has to retitle the entries.
        const QStringList german = titles();
        localization.setLanguage(before);
        QVERIFY2(german.contains(QStringLiteral("Einstellungen…")), qPrintable(german.join(QLatin1String(" | "))));
        QVERIFY2(german.contains(QStringLiteral("Quillfen beenden")), qPrintable(german.join(QLatin1String(" | "))));
    }

    // In the dark appearance the menus drew white icons on the desktop's light menu background.
    void menuIconsStandOutFromTheirMenu_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QuillfenAppearance>("appearance");
        QTest::addColumn<bool>("switchedAfterBuilding");
        for (const bool tray : {true, false}) {
            const char* menu = tray ? "tray" : "more";
            QTest::addRow("%s, light", menu) << tray << QuillfenAppearance::Light << false;
            QTest::addRow("%s, dark", menu) << tray << QuillfenAppearance::Dark << false;
            // Here the menus are built under the light palette and must change their icons when
            // the appearance switches, instead of picking the right ones at construction.
            QTest::addRow("%s, dark after building", menu) << tray << QuillfenAppearance::Dark << true;
        }
    }
    void menuIconsStandOutFromTheirMenu() {
        QFETCH(bool, tray);
        QFETCH(QuillfenAppearance, appearance);
        QFETCH(bool, switchedAfterBuilding);
        // Declared first and so destroyed last: the menus and commands below are gone before their
        // theme is.
        const WidgetsThemeScope scope;
        if (!switchedAfterBuilding)
            Theme::shared().setAppearance(appearance);

        Harness h;
        StatusItemMenu status(*h.commands);
        const auto more = BarToolbarMenu::buildMenu(*h.commands);
        QMenu& menu = tray ? *status.menu() : *more;
        if (switchedAfterBuilding)
            Theme::shared().setAppearance(appearance);
        // Makes sure Widgets really took the appearance on. Otherwise a dark row could be measured
        // on a light menu and its contrast would say nothing about the dark one.
        QCOMPARE(QApplication::palette().color(QPalette::Window).lightnessF() < 0.5,
                 appearance == QuillfenAppearance::Dark);

        QAction* settings = h.commands->action(Command::settings);
        QVERIFY(!settings->icon().isNull());
        const double contrast = iconContrast(menu, settings);
        // A white icon on a background of luminance 0.94 differs by 0.06 and fails, while a black
        // one differs by 0.94 and passes.
        QVERIFY2(contrast > 0.4, qPrintable(QString::number(contrast)));
    }
};

QUILLFEN_TEST(StatusItemMenuTest)
#include "StatusItemMenuTest.moc"
