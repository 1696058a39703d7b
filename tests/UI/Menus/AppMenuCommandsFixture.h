/*
 * Supplies the menu tests with a working AppMenuCommands and a way to see what it did. Harness
 * builds settings, a store in a temporary folder and the commands, in that order, because the
 * later ones hold pointers to the earlier. Its hooks read the public fields when called, so a test
 * changes a field, calls update() where the menu must notice, triggers an action and compares the
 * records. outline() turns a finished menu into plain strings for comparison.
 */
#pragma once

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Menus/AppMenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

namespace MenuFixture {

// Pads the number to twelve decimal digits, so clipID(3) ends in 000000000003 and the same number
// gives the same id in each call.
inline QUuid clipID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline ClipItem textClip(int n) {
    ClipItem clip;
    clip.id = clipID(n);
    clip.text = QStringLiteral("clip %1").arg(n);
    // A higher number means an older clip: clip 1 gets 799999999 and clip 3 gets 799999997, so
    // counting upwards runs from newest to oldest.
    clip.createdAt = TimePoint{800000000.0 - n};
    return clip;
}

// Menu commands over their own settings and a store of three text clips and one pinboard, with
// every hook set and recording its calls in `log`.
struct Harness {
    // Declared first and so destroyed last, after the store that was given a path inside it.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<AppMenuCommands> commands;
    QStringList log;
    bool paused = false;
    bool canCheck = true;
    bool syncAvailable = true;
    AppMenuCommands::PasteQueueState queue;
    int conversationCount = 0;
    QList<QUuid> notPastable;
    // One inner list for each pasteItems call, in the order the ids were handed over.
    QList<QList<QUuid>> pasted;
    QuillfenAppearance appearance = QuillfenAppearance::System;

    // The hooks built here capture `this`, so a Harness has to stay at the address where it was
    // constructed.
    Harness() {
        settings = std::make_unique<Settings>(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        store = std::make_unique<ClipboardStore>(dir.filePath(QStringLiteral("data")), nullptr, false, nullptr,
                                                 settings.get());
        store->setHistory({textClip(1), textClip(2), textClip(3)});
        Pinboard board;
        board.name = QStringLiteral("Kept");
        // Clip 9 is not in the history, so the pinboard's content cannot be mistaken for a history
        // clip.
        board.items = {textClip(9)};
        store->setPinboards({board});
        commands = std::make_unique<AppMenuCommands>(hooks(), store.get(), settings.get());
    }

    // The name is captured by value, because the returned function runs long after the argument is
    // gone.
    std::function<void()> record(const QString& name) {
        return [this, name] { log << name; };
    }

    AppMenuCommands::Hooks hooks() {
        AppMenuCommands::Hooks h;
        h.showBar = record(QStringLiteral("showBar"));
        h.showBrowserLinks = record(QStringLiteral("showBrowserLinks"));
        h.showSettings = record(QStringLiteral("showSettings"));
        h.showAbout = record(QStringLiteral("showAbout"));
        h.checkForUpdates = record(QStringLiteral("checkForUpdates"));
        h.canCheckForUpdates = [this] { return canCheck; };
        h.hideApplication = record(QStringLiteral("hideApplication"));
        h.quit = record(QStringLiteral("quit"));
        h.pasteNextInQueue = record(QStringLiteral("pasteNext"));
        h.endPasteQueue = record(QStringLiteral("endQueue"));
        h.pasteQueue = [this] { return queue; };
        h.isCapturePaused = [this] { return paused; };
        // Writes the field that isCapturePaused reads, so a toggle is seen by the next query.
        h.setCapturePaused = [this](bool on) { paused = on; };
        h.askAISelection = record(QStringLiteral("askAI"));
        h.clearHistory = record(QStringLiteral("clearHistory"));
        // One refused clip blocks the whole list: with clip 2 in notPastable, the ids 1, 2 and 3
        // give false. An empty list gives false as well.
        h.canPasteItems = [this](const QList<QUuid>& ids) {
            for (const QUuid& id : ids) {
                if (notPastable.contains(id))
                    return false;
            }
            return !ids.isEmpty();
        };
        h.pasteItems = [this](const QList<QUuid>& ids) { pasted << ids; };
        h.startSelectionPasteQueue = record(QStringLiteral("pasteInSequence"));
        // Builds the entries anew at each call, named "conversation 1" upwards; a count of 0 gives
        // an empty list.
        h.conversations = [this] {
            QList<std::function<void()>> entries;
            for (int i = 1; i <= conversationCount; ++i)
                entries << record(QStringLiteral("conversation %1").arg(i));
            return entries;
        };
        h.currentAppearance = [this] { return appearance; };
        // Records the choice but leaves `appearance` as it is, so a test that wants a new current
        // value must set it.
        h.applyAppearance = [this](QuillfenAppearance chosen) {
            log << QStringLiteral("appearance ") + QuillfenAppearances::rawValue(chosen);
        };
        h.iCloudAvailable = [this] { return syncAvailable; };
        // Keeps just the first text; the second is dropped from the record.
        h.showAlert = [this](const QString& message, const QString&) { log << QStringLiteral("alert ") + message; };
        h.closeWindow = record(QStringLiteral("closeWindow"));
        h.minimizeWindow = record(QStringLiteral("minimizeWindow"));
        return h;
    }

    void selectAll() { store->replaceSelection({clipID(1), clipID(2), clipID(3)}); }
};

// A menu as text: titles in order, "-" for a separator, "[x]" after a checked entry, "(off)"
// after a disabled one, a submenu's entries in braces.
inline QStringList outline(const QMenu& menu) {
    // Entries are visited in menu order. The marks are added in a fixed order too, so a checked
    // and disabled entry "A" reads "A [x] (off)", followed by its submenu in braces if it has one.
    QStringList lines;
    for (const QAction* item : menu.actions()) {
        if (item->isSeparator()) {
            lines << QStringLiteral("-");
            continue;
        }
        QString line = item->text();
        if (item->isChecked())
            line += QStringLiteral(" [x]");
        if (!item->isEnabled())
            line += QStringLiteral(" (off)");
        if (item->menu())
            line += QStringLiteral(" {") + outline(*item->menu()).join(QStringLiteral(", ")) + QStringLiteral("}");
        lines << line;
    }
    return lines;
}

} // namespace MenuFixture
