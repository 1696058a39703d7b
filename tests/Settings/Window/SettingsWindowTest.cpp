/*
 * Runs the real settings window and looks into its item tree for titles, keys, translated texts
 * and the places where things are drawn. A test presents a tab, waits for the window to be exposed
 * where keys or geometry matter, finds items by object name and drives them with key clicks or
 * invoked signals. The controller is given a bare pointer to the navigation, and the panes work on
 * the harness's shared environment, so init builds harness, navigation and controller in this
 * order and cleanup takes them down in reverse. The language is shared by the whole process and is
 * put back after each test.
 */
#include "AI/AISharingConsentStore.h"
#include "Catalogue/PublicConfigurationStore.h"
#include "Language/Localization.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Settings/Window/SettingsNavigation.h"
#include "Settings/Window/SettingsPaneHarness.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/SymbolIcons.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <cmath>

// The settings window: one fixed window titled with its pane, cycled with Ctrl+Tab, closed with
// Escape, and reopened on the pane it showed last with its close callback re-armed.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsPaneHarness> panes;
    std::unique_ptr<SettingsNavigation> navigation;
    std::unique_ptr<SettingsWindowController> controller;
    ScriptedWorkspace workspace;
    // Raised by the close callback handed to the controller, so it counts reported closings, not
    // calls of close.
    int closes = 0;

    AppLanguage languageBefore = AppLanguage::System;

    // Every text the window shows, in the order of its item tree.
    QStringList shownTexts() const {
        QStringList texts;
        // A std::function because the lambda calls itself for the children, which a plain auto
        // lambda cannot do by its own name.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            // A hidden item ends the walk here, and its children are left out with it.
            if (!item->isVisible())
                return;
            for (const char* name : {"text", "placeholderText", "title", "displayText"}) {
                // Reading a property that an item lacks gives an invalid value, which the type
                // test below filters out. The property's name goes into the entry, so the same
                // words under another property count as a difference.
                const QVariant value = item->property(name);
                if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                    texts.append(QString::fromLatin1(name) + QLatin1String(": ") + value.toString());
            }
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(controller->window()->contentItem());
        return texts;
    }

    void reopen(SettingsTab tab) {
        // The new controller is built before the assignment destroys the old one, so for a moment
        // both exist over the same navigation.
        controller = std::make_unique<SettingsWindowController>(
            navigation.get(), [this] { ++closes; }, &workspace);
        controller->present(tab);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    }

    // Empty when there is no page item or when it has nothing loaded. The class name of a type
    // written in QML can carry a generated suffix, so a caller compares its start.
    QString pageName() const {
        auto* page = controller->window()->findChild<QQuickItem*>(QStringLiteral("page"));
        QObject* item = page ? qvariant_cast<QObject*>(page->property("item")) : nullptr;
        return item ? QString::fromLatin1(item->metaObject()->className()) : QString();
    }

private Q_SLOTS:
    // The warning check is set up before the window is built, so warnings from creating it count
    // too.
    void init() {
        // Every view of every pane loads without a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Quillfen/")));
        languageBefore = Localization::shared().language();
        // Set before the window exists, because the titles and texts expected in the tests are
        // English.
        Localization::shared().setLanguage(AppLanguage::English);
        panes = std::make_unique<SettingsPaneHarness>();
        navigation = std::make_unique<SettingsNavigation>();
        closes = 0;
        controller = std::make_unique<SettingsWindowController>(
            navigation.get(), [this] { ++closes; }, &workspace);
        QVERIFY(controller->window());
    }
    void cleanup() {
        // The controller goes first, while the navigation and the environment that its window uses
        // are still there.
        controller.reset();
        navigation.reset();
        panes.reset();
        Localization::shared().setLanguage(languageBefore);
    }

    void opensOnGeneralAtItsFixedSize() {
        controller->present();
        QCOMPARE(controller->window()->title(), QStringLiteral("General"));
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        QCOMPARE(controller->window()->size(), QSize(600, 520));
        // An equal minimum and maximum are what keeps the window from being resized; the size
        // alone would not show that.
        QCOMPARE(controller->window()->minimumSize(), controller->window()->maximumSize());
        QVERIFY(pageName().startsWith(QLatin1String("GeneralPane")));
        for (const char* name : {"activationRecorder", "askAIRecorder", "browserLinksRecorder", "historyBlock",
                                 "pastePermissionSection", "browser-permissions"})
            QVERIFY2(controller->window()->findChild<QQuickItem*>(QLatin1String(name)), name);
    }

    // The rows with General and About test the two ends of the cycle. The last two rows hold one
    // modifier too many and must leave the pane as it is.
    void keysCyclePanesAndWrap_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("title");
        QTest::newRow("Ctrl+Tab steps on") << "general" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "Model";
        QTest::newRow("Ctrl+Tab wraps from About")
            << "about" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "General";
        // Qt reports Tab with Shift as Backtab, so this row sends that key and not Tab.
        QTest::newRow("Ctrl+Shift+Tab wraps from General")
            << "general" << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << "About";
        QTest::newRow("Ctrl+Alt+Tab stays")
            << "privacy" << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::AltModifier) << "Privacy";
        QTest::newRow("Super+Tab belongs to the desktop")
            << "privacy" << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::MetaModifier) << "Privacy";
    }
    void keysCyclePanesAndWrap() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, title);
        controller->present(SettingsTabs::fromRawValue(start));
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        QTest::keyClick(controller->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(controller->window()->title(), title);
        QCOMPARE(controller->window()->isVisible(), true);
    }

    // A live switch of the language shows every pane as a window opened in that language does.
    void liveLanguageSwitchReachesEveryText_data() {
        QTest::addColumn<SettingsTab>("tab");
        QTest::addColumn<AppLanguage>("language");
        for (const SettingsTab tab : SettingsTabs::allCases())
            QTest::addRow("%s", qPrintable(SettingsTabs::rawValue(tab))) << tab << AppLanguage::German;
        QTest::newRow("general, Japanese") << SettingsTab::general << AppLanguage::Japanese;
    }
    // Takes the texts three times: in English, after the switch in the open window, and from a new
    // window opened in the new language. The last list is the measure, so the test needs no list
    // of translations.
    void liveLanguageSwitchReachesEveryText() {
        QFETCH(SettingsTab, tab);
        QFETCH(AppLanguage, language);
        reopen(tab);
        const QStringList english = shownTexts();
        Localization::shared().setLanguage(language);
        // Lets updates that were posted to the event loop reach the items before their texts are
        // read.
        QCoreApplication::processEvents();
        const QStringList live = shownTexts();
        // Without this a switch that changed nothing would be noticed later as a long list of
        // differences, or not at all if the new window ignored the language too.
        QVERIFY(live != english);
        reopen(tab);
        const QStringList fresh = shownTexts();
        // Compares text by text first, so a failure names the entry that differs. The lengths
        // follow, to catch a text that one window has and the other lacks.
        for (qsizetype i = 0; i < std::min(live.size(), fresh.size()); ++i)
            QCOMPARE(live.at(i), fresh.at(i));
        QCOMPARE(live.size(), fresh.size());
    }

    // The box shows the language picked, also once its titles are looked up in that language.
    void languageBoxShowsTheLanguagePicked_data() {
        // The picks are made one after the other in the same box, and the expected title belongs
        // to the last one.
        QTest::addColumn<QList<AppLanguage>>("picks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Deutsch") << QList<AppLanguage>{AppLanguage::German} << QStringLiteral("Deutsch");
        QTest::newRow("日本語") << QList<AppLanguage>{AppLanguage::Japanese} << QStringLiteral("日本語");
        QTest::newRow("English after Deutsch")
            << QList<AppLanguage>{AppLanguage::German, AppLanguage::English} << QStringLiteral("English");
        QTest::newRow("Follow System after Deutsch")
            << QList<AppLanguage>{AppLanguage::German, AppLanguage::System} << QStringLiteral("Follow System");
    }
    void languageBoxShowsTheLanguagePicked() {
        QFETCH(QList<AppLanguage>, picks);
        QFETCH(QString, shown);
        reopen(SettingsTab::general);
        QQuickItem* box = findItem(controller->window()->contentItem(), QStringLiteral("languagePicker"));
        QVERIFY(box);
        for (const AppLanguage pick : picks) {
            const int index = int(AppLanguages::allCases().indexOf(pick));
            // Sends the signal a user's choice would send. The signal alone does not move
            // currentIndex, so the index compared below has to come from the language that was
            // set.
            QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index)));
            QCOMPARE(Localization::shared().language(), pick);
            QCOMPARE(box->property("currentIndex").toInt(), index);
        }
        // Read after the last pick, when the titles have been looked up again in the new language.
        // This is where a box that kept an older title would show.
        QCOMPARE(box->property("displayText").toString(), shown);
    }

    // Goes through the panes in one window with selectPane, so a pane must also load in place of
    // another one, not just in a new window.
    void everyPaneLoads() {
        controller->present();
        for (const SettingsTab tab : SettingsTabs::allCases()) {
            controller->selectPane(tab);
            // The window title can be compared with the untranslated key because init chose
            // English.
            QCOMPARE(controller->window()->title(), SettingsTabs::labelKey(tab));
            const QString page = pageName();
            QVERIFY2(!page.isEmpty(), qPrintable(SettingsTabs::rawValue(tab)));
        }
    }

    // The notices break only where the file does: every line fits the sheet whole.
    void licenceNoticesKeepTheirLines() {
        controller->present(SettingsTab::about);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        QObject* sheet = controller->window()->findChild<QObject*>(QStringLiteral("licencesSheet"));
        QVERIFY(sheet);
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QQuickItem* text = nullptr;
        // The text may not exist until the sheet has opened and has no width until it is laid out,
        // so both are awaited.
        QTRY_VERIFY((text = controller->window()->findChild<QQuickItem*>(QStringLiteral("licenceText"))) &&
                    text->width() > 0);
        const QString notices = text->property("text").toString();
        // Makes sure that real notices were loaded; with hardly any text the line count below
        // would prove little.
        QVERIFY(notices.count(QLatin1Char('\n')) > 50);
        // Text with n line breaks has n + 1 lines when nothing wraps. One wrapped line would
        // already make the count too high.
        QTRY_COMPARE(text->property("lineCount").toInt(), int(notices.count(QLatin1Char('\n'))) + 1);
        // Monospaced at 12 points with 4 points more between the lines.
        const QFont font = text->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 12);
        // QFontInfo describes the font that was really matched, which may differ from the one
        // asked for.
        QVERIFY(QFontInfo(font).fixedPitch());
        const qreal lines = text->property("lineCount").toInt();
        // With a font 15 pixels high, 61 lines need at least 61 * 19 - 1 = 1158 pixels. The one
        // pixel taken off allows for rounding.
        QTRY_VERIFY2(text->property("contentHeight").toReal() >= lines * (QFontMetricsF(font).height() + 4) - 1,
                     qPrintable(QString::number(text->property("contentHeight").toReal())));
    }

    // The licence sheet keeps its own 620-point width, wider than the settings window, and opens
    // over it as a window of its own.
    void licenceSheetHasItsOwnWidth() {
        controller->present(SettingsTab::about);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        auto* sheet = controller->window()->findChild<QObject*>(QStringLiteral("licencesSheet"));
        QVERIFY(sheet);
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        auto* window = qobject_cast<QQuickWindow*>(sheet);
        QVERIFY2(window, "the sheet is not a window");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(620, 480));
        // The transient parent ties the sheet to the settings window, and window modality blocks
        // that window while the sheet is open.
        QCOMPARE(window->transientParent(), controller->window());
        QCOMPARE(window->modality(), Qt::WindowModal);
        // Escape also closes the settings window when it gets the key, so this shows that the
        // sheet keeps the key to itself.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(controller->isOpen());
    }

    // The shortcut's text stands clear of the restore and clear buttons at the field's end, and
    // a default chord shows whole.
    void recorderTextClearsItsButtons_data() {
        QTest::addColumn<QString>("recorder");
        QTest::newRow("Paste Bar") << "activationRecorder";
        QTest::newRow("Ask AI") << "askAIRecorder";
        QTest::newRow("Browser Links") << "browserLinksRecorder";
    }
    void recorderTextClearsItsButtons() {
        QFETCH(QString, recorder);
        controller->present(SettingsTab::general);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        auto* root = controller->window()->findChild<QQuickItem*>(recorder);
        QVERIFY(root);
        QQuickItem* field = findItem(root, QStringLiteral("recorderField"));
        QQuickItem* text = findItem(root, QStringLiteral("recorderText"));
        QQuickItem* restore = findItem(root, QStringLiteral("restore"));
        QVERIFY(field && text && restore);
        // Items are laid out when they are polished, so positions read before that could be out of
        // date.
        QVERIFY(QQuickTest::qWaitForPolish(controller->window()));
        QVERIFY(!text->property("text").toString().isEmpty());
        QVERIFY(!text->property("truncated").toBool());
        // Centred in the width its paddings leave.
        const qreal left = text->property("leftPadding").toReal();
        // With a width of 200 and paddings of 10 and 50, the room is 140. Text 80 wide then ends
        // at 10 + (140 + 80) / 2 = 120 and starts at 10 + (140 - 80) / 2 = 40.
        const qreal room = text->width() - left - text->property("rightPadding").toReal();
        const qreal drawnRight = left + (room + text->property("contentWidth").toReal()) / 2;
        // Both edges are mapped into the field, because positions in the text's and the button's
        // own coordinates cannot be compared.
        const qreal textRight = text->mapToItem(field, QPointF(drawnRight, 0)).x();
        const qreal restoreLeft = restore->mapToItem(field, QPointF()).x();
        QVERIFY2(textRight <= restoreLeft, qPrintable(QStringLiteral("%1 > %2").arg(textRight).arg(restoreLeft)));
        const qreal textLeft =
            text->mapToItem(field, QPointF(left + (room - text->property("contentWidth").toReal()) / 2, 0)).x();
        // The text must keep as much space on the left as the buttons take on the right. In a
        // field 200 wide with the restore button at 150, it may start no further left than 50. The
        // small allowance covers floating-point error.
        QVERIFY(textLeft >= field->width() - restoreLeft - 0.001);
    }

    // The refresh block's lines are centred across the page, as the header and footer are.
    void aboutRefreshBlockIsCentred() {
        QTemporaryDir dir;
        // The catalogue keeps its file in the temporary folder and gets its configuration from the
        // coroutine below, so nothing is fetched over the network.
        PublicConfigurationStore catalogue(
            PublicCloudSettings{QStringLiteral("iCloud.top.example.app"), QStringLiteral("Production"),
                                QStringLiteral("token"), QUrl(QStringLiteral("https://ck.example"))},
            dir.filePath(QStringLiteral("public-configuration.json")), {}, []() -> QCoro::Task<PublicFetchResult> {
                co_return PublicFetchResult{
                    PublicConfiguration{
                        1, 1, QStringLiteral("Author"), QString(), QStringLiteral("Bio"), QString(), {}},
                    {}};
            });
        // Set before About is presented, so the pane has this catalogue from the start.
        panes->environment().publicConfiguration = &catalogue;
        controller->present(SettingsTab::about);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        const auto find = [this](const char* name) {
            return controller->window()->findChild<QQuickItem*>(QLatin1String(name));
        };
        // Awaited because the line may show only after the configuration has arrived, and its
        // centre means nothing before that.
        QTRY_VERIFY(find("lastUpdated") && find("lastUpdated")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(controller->window()));
        QQuickItem* content = controller->window()->contentItem();
        const qreal middle = content->width() / 2;
        for (const char* name : {"refreshCatalogue", "lastUpdated", "version"}) {
            QQuickItem* item = find(name);
            QVERIFY2(item, name);
            // A text item may be wider than what it draws: its drawn extent counts.
            const qreal drawn =
                item->property("contentWidth").isValid() ? item->property("contentWidth").toReal() : item->width();
            // In a text item 200 wide that draws 80, centred text starts at 60, so its middle is
            // 100. Left-aligned text starts at 0 and has its middle at 40. An item without the
            // alignment property counts from 0 with its full width.
            const qreal alignedLeft =
                item->property("horizontalAlignment").toInt() == Qt::AlignHCenter ? (item->width() - drawn) / 2 : 0;
            const qreal centre = item->mapToItem(content, QPointF(alignedLeft + drawn / 2, 0)).x();
            // A drift of up to 8 pixels is allowed; a line set at the page's left edge would miss
            // the middle by far more.
            QVERIFY2(std::abs(centre - middle) <= 8, qPrintable(QStringLiteral("%1 at %2").arg(name).arg(centre)));
        }
        // The catalogue is local to this test, so the window is closed and the environment's
        // pointer withdrawn before it is destroyed.
        controller->close();
        panes->environment().publicConfiguration = nullptr;
    }

    // The button follows the grants while the pane is shown, and pressing it withdraws them all.
    void aiPermissionsButtonFollowsTheGrants() {
        controller->present(SettingsTab::privacy);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        auto* button = controller->window()->findChild<QQuickItem*>(QStringLiteral("clearAIConsent"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // The harness starts with no consent given, so the button is there but cannot be pressed.
        QVERIFY(!button->isEnabled());

        const AISharingScope scope{QStringLiteral("https://api.example.org/v1/chat/completions"), true, false, 4};
        // Approved in the store, past the pane. The button has to be enabled by the time the call
        // returns, since no event loop runs in between.
        AISharingConsentStore::shared().approve(scope);
        QVERIFY(button->isEnabled());

        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        QVERIFY(!AISharingConsentStore::shared().isAllowed(scope));
        QVERIFY(!button->isEnabled());
    }

    // A card's header button shows its symbol before its text where it has one.
    void headerButtonsShowTheirSymbol_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("Add App…") << "addApp"
                                  << "plus";
        QTest::newRow("Clear AI Sending Permissions") << "clearAIConsent"
                                                      << "";
        QTest::newRow("Clear Saved File Access") << "clearFileAccess"
                                                 << "";
    }
    void headerButtonsShowTheirSymbol() {
        QFETCH(QString, button);
        QFETCH(QString, symbol);
        controller->present(SettingsTab::privacy);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        auto* item = controller->window()->findChild<QQuickItem*>(button);
        QVERIFY(item);
        QStringList shown;
        // Collects the visible texts inside the button. The class is tested by name because
        // QQuickText is not part of Qt's public headers.
        for (QQuickItem* text : item->findChildren<QQuickItem*>()) {
            if (text->inherits("QQuickText") && text->isVisible() && !text->property("text").toString().isEmpty()) {
                shown.append(text->property("text").toString());
            }
        }
        // Symbols are drawn as text, so each shown text is compared with the glyph of each known
        // symbol to find out which ones are there.
        const QStringList symbols = SymbolIcons::names();
        QStringList glyphs;
        for (const QString& text : shown) {
            for (const QString& name : symbols) {
                if (text == SymbolIcons::glyph(name)) {
                    glyphs.append(name);
                }
            }
        }
        QCOMPARE(glyphs, symbol.isEmpty() ? QStringList() : QStringList{symbol});
        // Exactly one text must remain besides the symbols, which is the button's title. For
        // addApp that makes two texts and one glyph.
        QCOMPARE(shown.size(), glyphs.size() + 1);
    }

    void escapeClosesAndReopeningKeepsThePane() {
        controller->present(SettingsTab::privacy);
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
        QTest::keyClick(controller->window(), Qt::Key_Escape);
        QVERIFY(!controller->isOpen());
        QCOMPARE(closes, 1);
        // A second close without a presentation in between reports nothing.
        controller->close();
        QCOMPARE(closes, 1);
        // Presented without a tab, so the pane comes from the navigation, which outlives the
        // closing. Presenting also arms the callback again, and the next close raises the count to
        // 2.
        controller->present();
        QCOMPARE(controller->window()->title(), QStringLiteral("Privacy"));
        controller->close();
        QCOMPARE(closes, 2);
    }

    void navigationNotifiesOnlyChanges() {
        QSignalSpy tabs(navigation.get(), &SettingsNavigation::tabChanged);
        QSignalSpy requests(navigation.get(), &SettingsNavigation::browserPermissionsRequestChanged);
        // A new navigation already stands on General with request 0, so setting both again must
        // send nothing.
        navigation->setTab(SettingsTab::general);
        navigation->setBrowserPermissionsRequest(0);
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(requests.count(), 0);
        // Presenting a tab goes through the navigation and sends tabChanged once, just as setting
        // it directly would.
        controller->present(SettingsTab::updates);
        navigation->setBrowserPermissionsRequest(1);
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(requests.count(), 1);
    }
};

QUILLFEN_TEST(SettingsWindowTest)
#include "SettingsWindowTest.moc"
