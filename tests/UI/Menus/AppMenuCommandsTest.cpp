/*
 * Checks the commands behind the app menus: their titles, shortcuts, enabled states and what they
 * run. Each test but the version one builds a fresh Harness, whose hooks record calls in `log` or
 * `pasted`. Enabled states are refreshed by update(), while the selection for a paste is read when
 * the action runs. Key presses take a separate way in through handleKeyEquivalent(), which reports
 * whether the press was used.
 */
#include "UI/Menus/AppMenuCommands.h"
#include "Platform/InfoDictionary.h"
#include "Support/TestRegistry.h"
#include "UI/Menus/AppMenuCommandsFixture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace MenuFixture;
using Command = AppMenuCommands::Command;

namespace {

// Hands out exactly the values a test puts in, so the version text does not depend on the running
// program.
struct FixedInfo : InfoDictionary {
    QVariantMap values;
    QVariantMap dictionary() const override { return values; }
};

} // namespace

class AppMenuCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titlesAndShortcuts_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortcut");
        // An empty last column means the action has no shortcut: an empty key sequence turns into
        // an empty string.
        QTest::newRow("browser links") << Command::browserLinks << "Browser Links"
                                       << "";
        QTest::newRow("about") << Command::about << "About Quillfen"
                               << "";
        QTest::newRow("settings") << Command::settings << "Settings…"
                                  << "Ctrl+,";
        QTest::newRow("updates") << Command::checkForUpdates << "Check for Updates"
                                 << "";
        QTest::newRow("hide") << Command::hide << "Hide Quillfen"
                              << "Ctrl+H";
        QTest::newRow("quit") << Command::quit << "Quit Quillfen"
                              << "Ctrl+Q";
        QTest::newRow("close window") << Command::closeWindow << "Close Window"
                                      << "Ctrl+W";
        QTest::newRow("minimize") << Command::minimize << "Minimize"
                                  << "Ctrl+M";
        QTest::newRow("paste next") << Command::pasteNext << "Paste Next"
                                    << "";
        QTest::newRow("end queue") << Command::endQueue << "End Queue"
                                   << "";
        // The harness starts with capture running, hence "Pause" here; the other title is checked
        // in pauseRetitlesAndSignals().
        QTest::newRow("pause") << Command::togglePause << "Pause Quillfen"
                               << "";
        QTest::newRow("clear history") << Command::clearHistory << "Clear History"
                                       << "";
        QTest::newRow("ask AI") << Command::askAI << "Ask AI"
                                << "";
        QTest::newRow("paste selected") << Command::pasteSelectedText << "Paste Selected Text"
                                        << "";
        QTest::newRow("sequence") << Command::pasteInSequence << "Paste in Sequence"
                                  << "";
        QTest::newRow("clear selection") << Command::clearSelection << "Clear Selection"
                                         << "";
        QTest::newRow("undo") << Command::undoLastDeletion << "Undo last deletion"
                              << "Ctrl+Z";
        QTest::newRow("sync") << Command::iCloudSync << "Folder sync on"
                              << "";
    }
    void titlesAndShortcuts() {
        QFETCH(Command, command);
        QFETCH(QString, title);
        QFETCH(QString, shortcut);
        Harness h;
        const QAction* item = h.commands->action(command);
        // update() has not been called, so titles and shortcuts must already be right when the
        // commands are built.
        QVERIFY(item);
        QCOMPARE(item->text(), title);
        // The portable form gives the same text on every platform and in every language.
        QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
    }

    // Every row starts from a state where the command can run, then changes one thing.
    void enabling_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("next: clips left") << Command::pasteNext << "" << true;
        // The queue starts as {3, 1, false}, with index 1 of three. This row moves the index to 3,
        // which leaves no clip to paste.
        QTest::newRow("next: all pasted") << Command::pasteNext << "queue done" << false;
        QTest::newRow("next: paste in flight") << Command::pasteNext << "in flight" << false;
        QTest::newRow("updates: can check") << Command::checkForUpdates << "" << true;
        QTest::newRow("updates: cannot check") << Command::checkForUpdates << "no updates" << false;
        QTest::newRow("paste selected: text only") << Command::pasteSelectedText << "" << true;
        // An image blocks pasting the selection in one go, but the next row shows that pasting in
        // sequence stays possible.
        QTest::newRow("paste selected: an image among them") << Command::pasteSelectedText << "image" << false;
        QTest::newRow("sequence: an image among them") << Command::pasteInSequence << "image" << true;
        QTest::newRow("hide: no hook") << Command::hide << "unset" << false;
        QTest::newRow("browser links: no hook") << Command::browserLinks << "unset" << false;
        QTest::newRow("pause: no capture hooks") << Command::togglePause << "unset" << false;
        QTest::newRow("clear history: asked through its hook") << Command::clearHistory << "" << true;
        // Without the question the history is never emptied.
        QTest::newRow("clear history: no hook") << Command::clearHistory << "unset" << false;
    }
    void enabling() {
        QFETCH(Command, command);
        QFETCH(QString, change);
        QFETCH(bool, enabled);
        Harness h;
        // Together with the selection below, this makes the queue and selection commands runnable,
        // so a disabled result comes from the row's own change.
        h.queue = {3, 1, false};
        h.selectAll();
        // An empty change matches no branch and leaves the starting state alone.
        if (change == QLatin1String("queue done"))
            h.queue.index = 3;
        else if (change == QLatin1String("in flight"))
            h.queue.pasteInFlight = true;
        else if (change == QLatin1String("no updates"))
            h.canCheck = false;
        else if (change == QLatin1String("image"))
            h.notPastable = {clipID(2)};
        else if (change == QLatin1String("unset"))
            h.commands = std::make_unique<AppMenuCommands>(AppMenuCommands::Hooks{}, h.store.get(), h.settings.get());
        // The fields were changed after the commands had been built, so the enabled states must be
        // worked out again before they are read.
        h.commands->update();
        QCOMPARE(h.commands->action(command)->isEnabled(), enabled);
        h.commands->action(command)->trigger();
        // QAction::trigger() does nothing on a disabled action, so a record must exist exactly
        // when the command was enabled. Both records are looked at because pasting selected text
        // fills `pasted` and not `log`.
        QCOMPARE(!h.log.isEmpty() || !h.pasted.isEmpty(), enabled);
    }

    void pauseRetitlesAndSignals() {
        Harness h;
        QSignalSpy spy(h.commands.get(), &AppMenuCommands::capturePausedChanged);
        QAction* pause = h.commands->action(Command::togglePause);
        pause->trigger();
        QVERIFY(h.paused);
        // The title changes with the trigger itself, without a call to update().
        QCOMPARE(pause->text(), QStringLiteral("Resume Quillfen"));
        h.commands->update();
        // update() asks the hook for the paused state again and must come to the same title.
        QCOMPARE(pause->text(), QStringLiteral("Resume Quillfen"));
        pause->trigger();
        QVERIFY(!h.paused);
        QCOMPARE(pause->text(), QStringLiteral("Pause Quillfen"));
        QCOMPARE(spy.count(), 2);
        // The signal carries the new state: true for the pause, then false for the resume. The
        // update() in between adds no signal.
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void openTitleFollowsShortcut() {
        Harness h;
        QAction* open = h.commands->action(Command::open);
        // The title comparison below needs a hotkey to be set, so a default without one should
        // fail here and not there.
        QVERIFY(h.settings->hotkeyKeyCode() >= 0);
        QCOMPARE(open->text(), QStringLiteral("Open Quillfen   ") + h.settings->hotkeyDisplay());
        // A negative key code stands for no hotkey; the title then loses both the key text and the
        // spaces before it.
        h.settings->setHotkeyKeyCode(-1);
        // The title is compared after this call, which the status menu makes before it opens, so a
        // changed hotkey shows up in time.
        h.commands->updateBeforeStatusMenuOpens();
        QCOMPARE(open->text(), QStringLiteral("Open Quillfen"));
        // Without a hotkey the entry still opens the bar; the hotkey affects just the title.
        open->trigger();
        QCOMPARE(h.log, QStringList{QStringLiteral("showBar")});
    }

    void keyEquivalents_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("call");
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << true << "quit";
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << true << "showSettings";
        QTest::newRow("Ctrl+H") << int(Qt::Key_H) << int(Qt::ControlModifier) << true << "hideApplication";
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << true << "closeWindow";
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier) << true << "minimizeWindow";
        // The modifiers must match exactly: one extra Shift turns the quit key into a press that
        // is passed on.
        QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << "";
        QTest::newRow("plain Q") << int(Qt::Key_Q) << 0 << false << "";
        // Undo belongs to the focused control, as do the other editing keys.
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << false << "";
    }
    void keyEquivalents() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, consumed);
        QFETCH(QString, call);
        Harness h;
        // The table carries the modifiers as a plain int, so they are turned back into Qt's flag
        // type here.
        const QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(h.commands->handleKeyEquivalent(press), consumed);
        // A press that is not consumed must not have run anything either, so an empty call stands
        // for an empty log.
        QCOMPARE(h.log, call.isEmpty() ? QStringList{} : QStringList{call});
    }

    void disabledKeyEquivalentIsNotConsumed() {
        Harness h;
        AppMenuCommands::Hooks hooks = h.hooks();
        // Removes one hook and keeps the others, so quit is disabled in a menu that otherwise
        // works.
        hooks.quit = nullptr;
        h.commands = std::make_unique<AppMenuCommands>(hooks, h.store.get(), h.settings.get());
        const QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        // Returning false leaves the press for others to handle; a disabled command must not
        // swallow its key.
        QVERIFY(!h.commands->handleKeyEquivalent(press));
    }

    void pasteSelectedUsesSelectionAtRunTimeInBarOrder() {
        Harness h;
        // update() sees clips 3 and 1, then the selection changes to 3 and 2 with no further
        // update. The expected paste is 2 before 3: the later selection is used, in the order of
        // the history and not in the order it was given.
        h.store->replaceSelection({clipID(3), clipID(1)});
        h.commands->update();
        h.store->replaceSelection({clipID(3), clipID(2)});
        h.commands->action(Command::pasteSelectedText)->trigger();
        QCOMPARE(h.pasted, (QList<QList<QUuid>>{{clipID(2), clipID(3)}}));
    }

    void clearSelectionLeavesNothingSelected() {
        Harness h;
        h.selectAll();
        h.commands->action(Command::clearSelection)->trigger();
        // Both forms of selection must be empty, the set of marked clips and the single current
        // clip.
        QVERIFY(h.store->multiSelectedIDs().isEmpty());
        QVERIFY(!h.store->selectedID());
    }

    void undoRestoresTheLastDeletion() {
        Harness h;
        // Takes the history from three clips to two; the undo must bring it back to three.
        h.store->deleteItems({textClip(2)}, BarSource::history(), false);
        QCOMPARE(h.store->history().size(), 2);
        h.commands->action(Command::undoLastDeletion)->trigger();
        QCOMPARE(h.store->history().size(), 3);
    }

    void iCloudSync_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("alerted");
        QTest::addColumn<bool>("onAfter");
        // The folder is unavailable in this row too, yet no alert appears: availability matters
        // just for switching on.
        QTest::newRow("on: switches off without asking") << true << false << false << false;
        QTest::newRow("off, unavailable: alert, stays off") << false << false << true << false;
    }
    void iCloudSync() {
        QFETCH(bool, on);
        QFETCH(bool, available);
        QFETCH(bool, alerted);
        QFETCH(bool, onAfter);
        Harness h;
        h.settings->setICloudSync(on);
        h.syncAvailable = available;
        // No update() is needed after changing the fields, because the setting and the hook are
        // read when the command runs.
        h.commands->action(Command::iCloudSync)->trigger();
        QCOMPARE(h.log.contains(QStringLiteral("alert Sync Folder Unavailable")), alerted);
        QCOMPARE(h.settings->iCloudSync(), onAfter);
    }

    void appearanceEntries() {
        Harness h;
        h.appearance = QuillfenAppearance::Dark;
        // The check mark follows the currentAppearance hook and moves when update() asks it again.
        h.commands->update();
        QVERIFY(h.commands->appearanceAction(QuillfenAppearance::Dark)->isChecked());
        QVERIFY(!h.commands->appearanceAction(QuillfenAppearance::System)->isChecked());
        QCOMPARE(h.commands->appearanceAction(QuillfenAppearance::System)->text(), QStringLiteral("Follow System"));
        h.commands->appearanceAction(QuillfenAppearance::Light)->trigger();
        // Choosing an entry hands the choice to the applyAppearance hook, which logs it under its
        // stored name.
        QCOMPARE(h.log, QStringList{QStringLiteral("appearance light")});
    }

    void appVersion_data() {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
                                             {QStringLiteral("CFBundleVersion"), QStringLiteral("57")}}
                              << "2.1 (57) · Beta";
        // Missing values fall back to 0.0 and 0, so the text keeps its form.
        QTest::newRow("none") << QVariantMap{} << "0.0 (0) · Beta";
        // Numbers are not converted: the double 2.1 and the int 57 are treated like missing values
        // and give "0.0 (0)".
        QTest::newRow("not strings") << QVariantMap{{QStringLiteral("CFBundleShortVersionString"), 2.1},
                                                    {QStringLiteral("CFBundleVersion"), 57}}
                                     << "0.0 (0) · Beta";
    }
    void appVersion() {
        QFETCH(QVariantMap, values);
        QFETCH(QString, text);
        FixedInfo info;
        info.values = values;
        QCOMPARE(AppMenuCommands::appVersion(info), text);
    }
};

QUILLFEN_TEST(AppMenuCommandsTest)
#include "AppMenuCommandsTest.moc"
