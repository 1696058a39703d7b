#include "AI/AISharingConsentStore.h"
#include "Analytics/DeviceAnalytics.h"
#include "Platform/x11/ScriptedOwner.h"
#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"

#include <QAccessible>
#include <QMetaProperty>

using namespace SettingsWindowDriver;

namespace {

// A setting by name; "askAIShortcut.keyCode" reads a field of a shortcut, "aiGrants" whether any
// permission to send to an AI service is kept, "analyticsEnabled" whether analytics is on. "shown:<path>" tells whether
// an item of the window is shown and "text:<path>" reads its text (a menu box's: the choice it shows).
QVariant setting(const QString& name) {
    if (name == QLatin1String("aiGrants")) {
        return AISharingConsentStore::shared().hasGrants();
    }
    if (name == QLatin1String("analyticsEnabled")) {
        return DeviceAnalytics::shared().enabled();
    }
    if (name.startsWith(QLatin1String("shown:"))) {
        return item(name.mid(6)) != nullptr;
    }
    // Whether a control that cannot be used is drawn so: its switch or the whole of it faded.
    if (name.startsWith(QLatin1String("faded:"))) {
        QQuickItem* at = item(name.mid(6));
        auto* drawn = at ? at->property("indicator").value<QQuickItem*>() : nullptr;
        return at && !at->isEnabled() && (drawn ? drawn : at)->opacity() < 0.6;
    }
    // "gap:<upper>,<lower>": the points from the bottom of one item to the top of the next.
    if (name.startsWith(QLatin1String("gap:"))) {
        QQuickItem* upper = item(name.mid(4).section(QLatin1Char(','), 0, 0));
        QQuickItem* lower = item(name.mid(4).section(QLatin1Char(','), 1));
        return upper && lower ? QVariant(qRound(lower->mapToScene(QPointF()).y() -
                                                upper->mapToScene(QPointF(0, upper->height())).y()))
                              : QVariant();
    }
    // Whether a button is drawn plain, not as a link: a button to assistive tools, and the pointer
    // over it stays an arrow.
    if (name.startsWith(QLatin1String("plain:"))) {
        const QString path = name.mid(6);
        QQuickItem* at = scrollIntoView(path) ? item(path) : nullptr;
        if (!at) {
            return false;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(at);
        const QPoint centre = screenCentre(at);
        const bool hovered =
            xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}) &&
            waitFor([at] { return at->property("hovered").toBool(); });
        // The window takes its cursor from the item under the pointer once the move is handled.
        QCoreApplication::processEvents();
        return hovered && accessible && accessible->role() == QAccessible::Button &&
               at->window()->cursor().shape() == Qt::ArrowCursor;
    }
    if (name.startsWith(QLatin1String("text:"))) {
        QQuickItem* at = item(name.mid(5));
        const QVariant text = at ? at->property("text") : QVariant();
        // A menu box shows its choice as its display text.
        return text.isValid() || !at ? text : at->property("displayText");
    }
    const QVariant value = Settings::shared().property(qPrintable(name.section(QLatin1Char('.'), 0, 0)));
    const QString field = name.section(QLatin1Char('.'), 1);
    if (field.isEmpty()) {
        return value;
    }
    const QMetaObject* gadget = QMetaType(value.metaType()).metaObject();
    const int index = gadget ? gadget->indexOfProperty(qPrintable(field)) : -1;
    return index < 0 ? QVariant() : gadget->property(index).readOnGadget(value.constData());
}

} // namespace

// The settings window of the program, opened from the bar, its panes cycled with the keyboard,
// a recorded Paste Bar shortcut that takes over at once, and every control clicked the way a user
// clicks it, with the window still usable afterwards.
class SettingsWindowX11Test : public QObject {
    Q_OBJECT
private:
    // Runs the steps of a row:
    //   click:<path>     scrolls to the item and clicks it
    //   at:<path>@<f>    clicks the item at that fraction of its width, half-way down
    //   right:<path>     the same with the right button
    //   dialog:<keys>    the next click opens a dialog, which these keys answer ("," between keys)
    //   grant:<address>  allows sending to the AI service at that address, as a conversation does
    // and anything else is a key for xdotool.
    void perform(const QString& steps) {
        std::shared_ptr<bool> answered;
        for (const QString& token : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString kind = token.section(QLatin1Char(':'), 0, 0);
            const QString path = token.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("click") || kind == QLatin1String("right")) {
                QVERIFY2(clickItem(path, kind == QLatin1String("right") ? QStringLiteral("3") : QStringLiteral("1")),
                         qPrintable(token));
                if (answered) {
                    QVERIFY2(waitFor([answered] { return *answered; }), "no dialog asked");
                    answered.reset();
                }
            } else if (kind == QLatin1String("at")) {
                const QString name = path.section(QLatin1Char('@'), 0, 0);
                QVERIFY2(scrollIntoView(name), qPrintable(token));
                QQuickItem* target = item(name);
                QVERIFY2(target, qPrintable(token));
                const QPointF point(target->width() * path.section(QLatin1Char('@'), 1).toDouble(),
                                    target->height() / 2);
                QVERIFY(clickAt(target->mapToGlobal(point).toPoint()));
            } else if (kind == QLatin1String("grant")) {
                AISharingConsentStore::shared().approve({path, false, false, std::nullopt});
            } else if (kind == QLatin1String("dialog")) {
                answered = answerNextDialog([path](QWidget*) {
                    for (const QString& key : path.split(QLatin1Char(','))) {
                        pressKeys(key);
                        QTest::qWait(150);
                    }
                });
            } else {
                QVERIFY(pressKeys(token));
            }
            QTest::qWait(300);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
    }

    void cleanupTestCase() {
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
    }

    void steps_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("title");
        QTest::newRow("Ctrl+, in the bar opens General") << "bar ctrl+comma"
                                                         << "General";
        QTest::newRow("Ctrl+Tab steps to Model") << "ctrl+Tab"
                                                 << "Model";
        QTest::newRow("Ctrl+Shift+Tab steps back") << "ctrl+shift+Tab"
                                                   << "General";
        QTest::newRow("Ctrl+Shift+Tab wraps to About") << "ctrl+shift+Tab"
                                                       << "About";
        QTest::newRow("Ctrl+Tab wraps to General") << "ctrl+Tab"
                                                   << "General";
        // The bar was up when the window opened, so it comes back with the keyboard.
        QTest::newRow("Escape closes, back to the bar") << "Escape"
                                                        << "";
        QTest::newRow("reopened on the pane shown last") << "ctrl+comma"
                                                         << "General";
    }
    void steps() {
        QFETCH(QString, keys);
        QFETCH(QString, title);
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            if (key == QLatin1String("bar")) {
                QVERIFY2(!openBar().isEmpty(), "the bar did not open");
            } else {
                QVERIFY(pressKeys(key));
            }
            QTest::qWait(300);
        }
        if (title.isEmpty()) {
            QVERIFY(waitFor(
                [] { return visibleWindowTitled(QStringLiteral("(General|Model|Updates|Privacy|About)")).isEmpty(); }));
            QVERIFY2(waitFor([] { return !visibleBar().isEmpty() && activeWindow() == visibleBar(); }),
                     "the bar did not come back");
        } else {
            QVERIFY2(waitFor([&] { return !visibleWindowTitled(title).isEmpty(); }), qPrintable(title));
        }
    }

    void recordedShortcutReplacesTheOldOne() {
        QCOMPARE(shownTitle(), QStringLiteral("General"));
        QVERIFY(clickItem(QStringLiteral("activationRecorder/recorderField")));
        QTest::qWait(400);
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QVERIFY(waitFor([] { return Settings::shared().hotkeyKeyCode() == 40; }));
        QCOMPARE(Settings::shared().hotkeyModifiers(), 2304);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return !shownWindow(); }));

        // The bar comes back as the window closes; Escape puts it away.
        QVERIFY(waitFor([] { return !visibleBar().isEmpty(); }));
        QTest::qWait(600);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));

        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QTest::qWait(1500);
        QVERIFY2(visibleBar().isEmpty(), "the old shortcut still opens the bar");
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the recorded shortcut does not open the bar");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
    }

    // Each control clicked (and its menu or dialog answered): afterwards the window is still up on
    // the pane named, has the keyboard, and the setting named (or what the window shows) holds the
    // value expected: "flip" for the opposite of before, "by+50" for a change by that much, nothing
    // for no change, else the value itself.
    void everyControlLeavesTheWindowUsable_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* steps, const char* title, const char* setting,
                            const char* expected) { QTest::newRow(name) << steps << title << setting << expected; };
        row("Privacy in the toolbar", "click:pane-privacy", "Privacy", "", "");
        row("Clear Saved File Access", "click:clearFileAccess", "Privacy", "", "");
        row("Clear AI Sending Permissions", "grant:https://api.example.org/v1/chat/completions click:clearAIConsent",
            "Privacy", "aiGrants", "false");
        // This build names no analytics service: the card says so and its switch stays off, faded.
        row("Analytics card, no service", "click:pane-privacy", "Privacy", "text:analyticsDisclosure",
            "Usage sharing is not available in this build. Nothing is collected or sent.");
        row("Share Beta Diagnostics switch, no service", "click:analyticsToggle/switch", "Privacy", "analyticsEnabled",
            "false");
        row("Share Beta Diagnostics switch is faded", "click:analyticsToggle/switch", "Privacy",
            "faded:analyticsToggle/switch", "true");
        row("Add App, closed with Escape", "click:addApp Escape", "Privacy", "ignoredSourceAppBundleIDs", "");
        // This build names no update feed: the pane's controls are there but do nothing.
        row("Updates in the toolbar", "click:pane-updates", "Updates", "", "");
        row("Automatic checks switch, no feed", "click:automaticChecks", "Updates", "faded:automaticChecks", "true");
        row("Automatic downloads switch, no feed", "click:automaticDownloads", "Updates", "faded:automaticDownloads",
            "true");
        row("Check for Updates, no feed", "click:checkForUpdates", "Updates", "", "");
        row("About in the toolbar", "click:pane-about", "About", "", "");
        // The licences open in a sheet window of their own; Escape closes it, not the settings.
        row("Third-Party Licenses, Escape", "click:thirdPartyLicenses Escape", "About", "", "");
        // The footer is one stack: Quit stands 18 below the links, drawn as a plain button.
        row("About footer, Quit below the links", "", "About", "gap:footerLinks,quitQuillfen", "18");
        row("Quit Quillfen drawn plain", "", "About", "plain:quitQuillfen", "true");
        row("General in the toolbar", "click:pane-general", "General", "", "");
        row("Language menu, English", "click:languagePicker Down Down Return", "General", "", "");
        // The box keeps showing the language picked once the window has switched to it.
        row("Language menu, Deutsch", "click:languagePicker Home Down Down Down Down Down Return", "Allgemein",
            "text:languagePicker", "Deutsch");
        row("Language menu, English again", "click:languagePicker Home Down Down Return", "General",
            "text:languagePicker", "English");
        row("Paste Bar shortcut, recording ended by Escape", "click:activationRecorder/recorderField Escape", "General",
            "hotkeyKeyCode", "");
        row("Ask AI shortcut, clear", "click:askAIRecorder/clear", "General", "askAIShortcut.keyCode", "-1");
        row("Ask AI shortcut, restore", "click:askAIRecorder/restore", "General", "askAIShortcut.keyCode", "36");
        row("Browser Links shortcut, clear", "click:browserLinksRecorder/clear", "General",
            "browserLinksShortcut.keyCode", "-1");
        row("Browser Links shortcut, restore", "click:browserLinksRecorder/restore", "General",
            "browserLinksShortcut.keyCode", "37");
        row("Browser Links shortcut menu, Escape", "right:browserLinksRecorder/recorderField Escape", "General",
            "browserLinksShortcut.keyCode", "37");
        // No desktop settings open from here: the orange note says so, and checking a browser again
        // takes it away. No browser runs in this test.
        row("Desktop Settings, nothing opens", "click:automationSettings", "General", "shown:settingsOpenFailed",
            "true");
        row("Refresh Permissions", "click:refreshPermissions", "General", "shown:settingsOpenFailed", "true");
        row("Check Chrome", "click:browserButton0", "General", "shown:settingsOpenFailed", "false");
        row("Check Chromium", "click:browserButton1", "General", "text:browserState1", "Not running");
        row("Check Edge", "click:browserButton2", "General", "text:browserState2", "Not running");
        row("Open Settings for pasting, nothing opens", "click:browserPasteSettings", "General",
            "shown:settingsOpenFailed", "true");
        row("Keep at most, plus", "click:limitUp", "General", "historyLimit", "by+50");
        row("Keep at most, minus", "click:limitDown", "General", "historyLimit", "by-50");
        // The stored clips are months old: limiting by age asks first, and Return takes Cancel.
        row("Age of clips, cancelled", "dialog:Return click:retentionMode/segment1", "General", "historyRetentionMode",
            "0");
        row("Paste items 1-9 menu, Alt", "click:quickPastePicker Down Return", "General", "quickPasteModifier", "2048");
        row("Paste as plain text menu, Ctrl", "click:plainTextPicker Up Up Up Return", "General", "plainTextModifier",
            "256");
        row("Ignore passwords switch", "click:ignoreConcealed/switch", "General", "ignoreConcealed", "flip");
        row("Promote pasted clips switch", "click:promoteOnPaste/switch", "General", "promoteOnPaste", "flip");
        row("Play sound switch", "click:playSound/switch", "General", "playSound", "flip");
        row("Play sound when copying switch", "click:playSoundOnCopy/switch", "General", "playSoundOnCopy", "flip");
        row("Hide when clicking outside switch", "click:hideOnClickOutside/switch", "General", "hideOnClickOutside",
            "flip");
        row("Tray icon switch, off", "click:showMenuBarIcon/switch", "General", "showMenuBarIcon", "flip");
        row("Tray icon switch, on", "click:showMenuBarIcon/switch", "General", "showMenuBarIcon", "flip");
        row("Bar height slider, middle", "click:barHeightSlider", "General", "barHeight", "510");
        // Wherever it is let go, the slider rests on a whole step of 10.
        row("Bar height slider, between steps", "at:barHeightSlider@0.37", "General", "barHeight", "step:10");
        row("Resize handle switch", "click:showBarResizeHandle/switch", "General", "showBarResizeHandle", "flip");
        row("Vibrant colours", "click:colorTheme/segment1", "General", "clipColorTheme", "1");
        row("Accent shades", "click:colorTheme/segment2", "General", "clipColorTheme", "2");
        row("Base colour, Escape", "click:baseColor Escape", "General", "clipColorAccentHex", "");
        row("Default colours", "click:colorTheme/segment0", "General", "clipColorTheme", "0");
        // Without a sync folder turning sync on explains why it cannot, and stays off.
        row("Sync switch without a folder", "dialog:Return click:iCloudSync/switch", "General", "iCloudSync", "false");
        row("Delete permanently switch", "click:deletePermanently/switch", "General", "deletePermanently", "flip");
        row("Clear Clipboard History, cancelled", "dialog:Return click:clearHistory", "General", "", "");
    }
    void everyControlLeavesTheWindowUsable() {
        QFETCH(QString, steps);
        QFETCH(QString, title);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        if (!shownWindow()) {
            AppController::shared().showSettings(SettingsTab::general);
            QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
            QTest::qWait(400);
        }
        const QVariant before = setting.isEmpty() ? QVariant() : ::setting(setting);
        const qsizetype clips = ClipboardStore::shared().history().size();
        perform(steps);
        if (QTest::currentTestFailed()) {
            return;
        }
        QTest::qWait(300);
        QVERIFY2(waitFor([&] { return shownTitle() == title; }), qPrintable(shownTitle()));
        QVERIFY2(waitFor([] { return shownWindow() && shownWindow()->isActive(); }), "the window lost the keyboard");
        QCOMPARE(ClipboardStore::shared().history().size(), clips);
        if (setting.isEmpty()) {
            return;
        }
        const QVariant after = ::setting(setting);
        if (expected == QLatin1String("flip")) {
            QCOMPARE(after.toBool(), !before.toBool());
        } else if (expected.startsWith(QLatin1String("step:"))) {
            const double value = after.toDouble();
            QVERIFY2(std::fmod(value, expected.mid(5).toDouble()) == 0 && value != before.toDouble(),
                     qPrintable(QString::number(value)));
        } else if (expected.startsWith(QLatin1String("by"))) {
            QCOMPARE(after.toInt() - before.toInt(), expected.mid(2).toInt());
        } else if (expected.isEmpty()) {
            QCOMPARE(after, before);
        } else if (bool number = false; expected.toInt(&number), number) {
            QCOMPARE(after.toInt(), expected.toInt());
        } else {
            QCOMPARE(after.toString(), expected);
        }
    }

    // A menu box reads nothing of another program's clipboard when clicked: the style's text field in it asked the
    // clipboard's owner for its whole list of targets on the interface thread each time the box was let go, which
    // held the window for as long as an owner listing 30,000 targets took to name.
    void aMenuBoxAsksTheClipboardNothing() {
        ScriptedOwner owner({{"UTF8_STRING", QByteArray("copied before the menu")}}, 0, 30000);
        QVERIFY(owner.take());
        owner.serveInBackground();
        QVERIFY(waitFor([] {
            const QList<ClipItem> history = ClipboardStore::shared().history();
            return !history.isEmpty() && history.first().text == QStringLiteral("copied before the menu");
        }));
        const int asked = owner.targetsAsked.load();
        AppController::shared().showSettings(SettingsTab::general);
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("General") && shownWindow()->isActive(); }));
        QTest::qWait(300);
        perform(QStringLiteral("click:languagePicker Escape click:quickPastePicker Escape"));
        QVERIFY2(waitFor([] { return shownWindow() && shownWindow()->isActive(); }), "the window lost the keyboard");
        QCOMPARE(owner.targetsAsked.load(), asked);
    }

    // The bar's browser permission button: the General pane, scrolled to its "Browser Links" block.
    void browserSettingsShowTheBrowserLinks() {
        AppController::shared().showSettings(SettingsTab::privacy);
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("Privacy") && shownWindow()->isActive(); }));
        QTest::qWait(300);
        AppController::shared().showBrowserSettings();
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("General"); }));
        QVERIFY2(waitFor([] { return shownWindow() && shownWindow()->isActive(); }), "the window lost the keyboard");
        QQuickItem* block = nullptr;
        QQuickItem* area = nullptr;
        QVERIFY(waitFor([&] { return (area = scrollingAreaOf(block = item(QStringLiteral("browser-permissions")))); }));
        const auto top = [&] { return block->mapToItem(area, QPointF(0, 0)).y(); };
        QVERIFY2(waitFor([&] { return area->property("contentY").toDouble() > 0 && std::abs(top()) < 1; }),
                 qPrintable(QStringLiteral("block at %1, page scrolled by %2")
                                .arg(top())
                                .arg(area->property("contentY").toDouble())));
    }
};

QUILLFEN_TEST(SettingsWindowX11Test)
#include "SettingsWindowX11Test.moc"
