/*
 * Checks the context menu of a clip card: its entries for each kind of clip, its titles for the
 * current selection and the calls its commands make. MenuFixture replaces the popup with a reader,
 * so open() builds the menu, notes every entry, returns the action named by `choice` and lets
 * ClipCardMenu carry it out at once. Tests fill the store and selection first, then open the menu,
 * then compare entries, calls and store. Calls are cleared at each open, whereas prompts pile up
 * over the life of the fixture.
 */
#include "UI/Menus/ClipCardMenu.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// Makes these types known to QVariant, which is how the test tables carry them.
Q_DECLARE_METATYPE(ClipType)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

ClipItem clipOf(ClipType type, const QString& text) {
    ClipItem clip;
    clip.type = type;
    clip.createdAt = TimePoint::now();
    switch (type) {
    case ClipType::color:
        clip.colorHex = text;
        break;
    case ClipType::file:
        clip.fileURLs = {QStringLiteral("file:///tmp/") + text};
        break;
    case ClipType::image:
        clip.imageFileName = text + QStringLiteral(".png");
        break;
    // Plain and rich text both land here; a test that needs RTF data adds it afterwards.
    default:
        clip.text = text;
    }
    return clip;
}

// The card menu over a store of its own; the hooks record each command, and the menu is read
// entry by entry ("More/Edit") when it would open, then the entry named by `choice` is chosen.
struct MenuFixture {
    // Declared before the store and so destroyed after it, since the store was given a path inside
    // this folder.
    QTemporaryDir dir;
    // Must stay above the store: members are initialised in the order of declaration, and the
    // store's initialiser takes a pointer to these settings.
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(
        std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
        Settings::SideEffects{[](bool) {}, [](bool) {}});
    std::unique_ptr<ClipboardStore> store =
        std::make_unique<ClipboardStore>(dir.filePath(QStringLiteral("data")), nullptr, false, nullptr, settings.get());
    std::unique_ptr<ClipCardMenu> menu;

    // Path to "enabled" / "disabled", with " on" for a checked toggle.
    QMap<QString, QString> entries;
    // Keeps the sequence and the separators, which the sorted map above loses.
    QStringList order;
    // Full path of the entry to choose, such as "More/Edit". An empty path matches nothing and
    // stands for closing the menu.
    QString choice;
    // What the prompt hook returns; without a value the prompt counts as cancelled.
    std::optional<QString> answer;
    QStringList prompts;
    QStringList calls;
    // One entry for each suppression call, so a balanced open and close reads true, false.
    QList<bool> suppressed;

    MenuFixture() {
        ClipCardMenu::Hooks hooks;
        // Makes a hook for commands on one clip. The returned function holds its own copy of the
        // name, as it outlives this constructor's locals.
        const auto record = [this](const QString& name) {
            return [this, name](const ClipItem& item) { calls << name + QLatin1Char(' ') + item.displayTitle(); };
        };
        // Does the same for commands on several clips and joins their titles, giving for example
        // "queue clip 0,clip 1,clip 2".
        const auto recordAll = [this](const QString& name) {
            return [this, name](const QList<ClipItem>& items) {
                QStringList titles;
                for (const ClipItem& item : items) {
                    titles << item.displayTitle();
                }
                calls << name + QLatin1Char(' ') + titles.join(QLatin1Char(','));
            };
        };
        // A single clip can be pasted whatever its kind; several can be pasted together just when
        // no image is among them. A text with an image therefore gives false.
        hooks.canPasteItems = [](const QList<ClipItem>& items) {
            return items.size() == 1 || std::none_of(items.cbegin(), items.cend(),
                                                     [](const ClipItem& clip) { return clip.type == ClipType::image; });
        };
        hooks.pasteItems = recordAll(QStringLiteral("paste"));
        hooks.startPasteQueue = recordAll(QStringLiteral("queue"));
        hooks.askAI = record(QStringLiteral("askAI"));
        hooks.copyItem = record(QStringLiteral("copy"));
        hooks.copyImageText = record(QStringLiteral("copyImageText"));
        hooks.showPreview = record(QStringLiteral("preview"));
        hooks.restoreFileAccess = record(QStringLiteral("selectFile"));
        // Logs the format as its number, so the expected calls in the tables depend on the order
        // of the PasteFormat values.
        hooks.pasteItem = [this](const ClipItem& item, PasteFormat format) {
            calls << QStringLiteral("paste format %1 %2").arg(int(format)).arg(item.displayTitle());
        };
        hooks.editItem = [this](const ClipItem& item, bool tools) {
            // The flag is printed as 0 or 1, so "edit 0 first" means the editor was opened without
            // the tools.
            calls << QStringLiteral("edit %1 %2").arg(tools).arg(item.displayTitle());
        };
        hooks.showSharePicker = [this](const ClipItem& item, const QRect& card) {
            calls << QStringLiteral("share %1 by %2,%3 %4x%5")
                         .arg(item.displayTitle())
                         .arg(card.x())
                         .arg(card.y())
                         .arg(card.width())
                         .arg(card.height());
        };
        hooks.deleteSelection = record(QStringLiteral("delete"));
        hooks.setManualAutoHideSuppression = [this](bool on) { suppressed << on; };
        // Logs title, message and preset value joined by bars, then answers at once in place of a
        // dialog.
        hooks.prompt = [this](const QString& title, const QString& message, const QString& value) {
            prompts << title + QLatin1Char('|') + message + QLatin1Char('|') + value;
            return answer;
        };
        // Stands in for the blocking popup: reads the menu as it would be shown and returns the
        // chosen action, or null when nothing was chosen.
        hooks.runMenu = [this](QMenu& shown, const QPoint&) { return read(shown, QString()); };
        menu = std::make_unique<ClipCardMenu>(*store, hooks);
    }

    // Walks the menu depth first and calls itself for a submenu with the path so far as prefix. It
    // records every entry even after finding the choice, because the tests also check entries that
    // were not chosen.
    QAction* read(QMenu& shown, const QString& prefix) {
        QAction* chosen = nullptr;
        for (QAction* action : shown.actions()) {
            if (action->isSeparator()) {
                order << prefix + QLatin1Char('-');
                continue;
            }
            const QString path = prefix + action->text();
            order << path;
            // A checked, usable entry is stored as "enabled on". Entries with the same path would
            // overwrite each other in the map but appear twice in `order`.
            entries.insert(path, QString(action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
                                     (action->isChecked() ? QStringLiteral(" on") : QString()));
            // An entry with a submenu is recorded but cannot be the choice itself. A submenu
            // without a match returns null, which must not wipe out a match found earlier.
            if (action->menu()) {
                if (QAction* inner = read(*action->menu(), path + QLatin1Char('/'))) {
                    chosen = inner;
                }
            } else if (path == choice) {
                chosen = action;
            }
        }
        return chosen;
    }

    // Clears what the last opening recorded, but keeps `answer`, `prompts` and `suppressed`. A
    // test that opens the menu several times has to allow for that.
    void open(const ClipItem& clicked, const QString& choose = QString()) {
        entries.clear();
        order.clear();
        calls.clear();
        choice = choose;
        // The card rectangle comes back in the share call as "360,792 232x208"; the point is
        // ignored by the fixture's reader.
        menu->show(clicked, QPoint(400, 840), QRect(360, 792, 232, 208));
    }
};

} // namespace

class ClipCardMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesFollowTheClipKind_data() {
        QTest::addColumn<ClipType>("type");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("disabled");
        // Disabled in all four rows, as none of the clips made here carries rich text data.
        const QStringList converters{QStringLiteral("More/Paste with Clean Formatting"),
                                     QStringLiteral("More/Paste as Markdown")};
        QTest::newRow("text") << ClipType::text << QStringList{}
                              << QStringList{QStringLiteral("Copy Text from Image"),
                                             QStringLiteral("Select File Again")}
                              << converters;
        // An image has no text of its own to paste or edit, but it gains the entry that copies the
        // text found in it.
        QTest::newRow("image") << ClipType::image << QStringList{QStringLiteral("Copy Text from Image")}
                               << QStringList{QStringLiteral("Select File Again")}
                               << converters + QStringList{QStringLiteral("More/Paste as Plain Text"),
                                                           QStringLiteral("More/Edit")};
        QTest::newRow("file") << ClipType::file << QStringList{QStringLiteral("Select File Again")}
                              << QStringList{QStringLiteral("Copy Text from Image")}
                              << converters + QStringList{QStringLiteral("More/Edit")};
        // A colour's plain text is its value, and it has an editor of its own.
        QTest::newRow("color") << ClipType::color << QStringList{} << QStringList{QStringLiteral("Select File Again")}
                               << converters;
    }
    void entriesFollowTheClipKind() {
        QFETCH(ClipType, type);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, disabled);
        MenuFixture f;
        // One text serves all kinds; it is a colour value so that the colour row gets a valid one.
        const ClipItem clip = clipOf(type, QStringLiteral("#5B8DEF"));
        f.store->setHistory({clip, clipOf(ClipType::text, QStringLiteral("other"))});
        f.open(clip);

        for (const QString& entry : present) {
            QVERIFY2(f.entries.contains(entry), qPrintable(entry));
        }
        for (const QString& entry : absent) {
            QVERIFY2(!f.entries.contains(entry), qPrintable(entry));
        }
        // Goes over the entries actually present, so the disabled list has to be complete: an
        // entry missing from it must be enabled.
        for (auto it = f.entries.cbegin(); it != f.entries.cend(); ++it) {
            // The store has no pinboards in this test, so the placeholder entry in the pin menu is
            // disabled for every kind.
            const bool off = it.key() == QLatin1String("Pin to Group/No Groups") || disabled.contains(it.key());
            QCOMPARE(it.value().startsWith(QLatin1String("disabled")), off);
        }
        // No writing assistant on this desktop; the file entry sits between Preview and More.
        QVERIFY(!f.entries.contains(QStringLiteral("More/Writing Tools")));
        if (type == ClipType::file) {
            // Checks the place as well as the presence: the file entry comes directly after
            // "Preview".
            QCOMPARE(f.order.indexOf(QStringLiteral("Select File Again")),
                     f.order.indexOf(QStringLiteral("Preview")) + 1);
        }
        // The bar stays up while the menu is open.
        QCOMPARE(f.suppressed, (QList<bool>{true, false}));
    }

    void richTextConvertsWithinTheSizeLimit_data() {
        QTest::addColumn<int>("rtfBytes");
        QTest::addColumn<bool>("enabled");
        // The two sizes lie far apart: 100 bytes must pass and 1,000,001 must not. The exact
        // boundary is not tested.
        QTest::newRow("small RTF") << 100 << true;
        QTest::newRow("RTF over the limit, no HTML") << 1'000'001 << false;
    }
    void richTextConvertsWithinTheSizeLimit() {
        QFETCH(int, rtfBytes);
        QFETCH(bool, enabled);
        MenuFixture f;
        ClipItem clip = clipOf(ClipType::richText, QStringLiteral("rich"));
        // Filler bytes and not real RTF, since just the size matters for this test.
        clip.rtfData = QByteArray(rtfBytes, 'x');
        f.store->setHistory({clip});
        f.open(clip);
        // A missing entry gives an empty string here and so counts as not enabled.
        QCOMPARE(f.entries.value(QStringLiteral("More/Paste as Markdown")) == QLatin1String("enabled"), enabled);
        QCOMPARE(f.entries.value(QStringLiteral("More/Paste with Clean Formatting")) == QLatin1String("enabled"),
                 enabled);
    }

    // Titles and the clips commands take, by where the clicked card stands in the selection.
    void titlesAndContextFollowTheSelection_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("queued");
        // A click outside the selection concerns the clicked card alone, even though three others
        // stay selected.
        QTest::newRow("card outside a selection of three")
            << QList<int>{0, 1, 2} << 3 << QStringList{"Paste", "Ask AI", "Delete"} << "queue clip 3";
        // A click on a selected card takes in the whole selection, and the titles carry the count.
        QTest::newRow("card inside a selection of three")
            << QList<int>{0, 1, 2} << 1 << QStringList{"Paste Selected Text", "Ask AI (3 Items)", "Delete 3 Items"}
            << "queue clip 0,clip 1,clip 2";
        QTest::newRow("current clip, no multi-selection")
            << QList<int>{} << 0 << QStringList{"Paste", "Ask AI", "Delete"} << "queue clip 0";
    }
    void titlesAndContextFollowTheSelection() {
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(QStringList, titles);
        QFETCH(QString, queued);
        MenuFixture f;
        QList<ClipItem> clips;
        for (int i = 0; i < 4; ++i) {
            clips << clipOf(ClipType::text, QStringLiteral("clip %1").arg(i));
        }
        f.store->setHistory(clips);
        QSet<QUuid> ids;
        for (const int i : selected) {
            ids.insert(clips.at(i).id);
        }
        // With no cards listed, clip 0 is selected alone. That makes it the current clip without a
        // multi-selection.
        f.store->replaceSelection(ids.isEmpty() ? QSet<QUuid>{clips.at(0).id} : ids);
        // Queueing is chosen because its hook receives the list of clips, which shows exactly what
        // the command was applied to.
        f.open(clips.at(clicked), QStringLiteral("Paste in Sequence"));
        for (const QString& title : titles) {
            QVERIFY2(f.entries.contains(title), qPrintable(title + QStringLiteral(" in ") + f.order.join(u',')));
        }
        // The ids went in through an unordered set, so the expected order of the titles comes from
        // the history.
        QCOMPARE(f.calls, QStringList{queued});
    }

    void selectionWithAnImageCannotBePastedTogether() {
        MenuFixture f;
        const QList<ClipItem> clips{clipOf(ClipType::text, QStringLiteral("a")),
                                    clipOf(ClipType::image, QStringLiteral("b"))};
        f.store->setHistory(clips);
        f.store->replaceSelection({clips.at(0).id, clips.at(1).id});
        f.open(clips.at(0));
        // The entry stays visible but disabled: the hook refuses two clips when one of them is an
        // image.
        QCOMPARE(f.entries.value(QStringLiteral("Paste Selected Text")), QStringLiteral("disabled"));
    }

    // Only the shown, selected clips are deleted, so only they are counted.
    void deleteCountsTheClipsItDeletes() {
        MenuFixture f;
        const QList<ClipItem> clips{clipOf(ClipType::text, QStringLiteral("alpha")),
                                    clipOf(ClipType::text, QStringLiteral("beta")),
                                    clipOf(ClipType::text, QStringLiteral("gamma"))};
        f.store->setHistory(clips);
        f.store->replaceSelection({clips.at(0).id, clips.at(1).id, clips.at(2).id});
        QCOMPARE(f.menu->deleteMenuTitle(clips.at(0)), QStringLiteral("Delete 3 Items"));
        // "a" occurs in all three texts and "alpha" in the first alone. One selected clip is then
        // still shown, so the title loses its count although three had been selected.
        f.store->setSearchText(QStringLiteral("a"));
        f.store->setSearchText(QStringLiteral("alpha"));
        QCOMPARE(f.store->selectedVisibleItems().size(), 1);
        QCOMPARE(f.menu->deleteMenuTitle(clips.at(0)), QStringLiteral("Delete"));
    }

    void commandsGetTheClickedClip_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("call");
        QTest::newRow("Copy") << "Copy"
                              << "copy first";
        QTest::newRow("Preview") << "Preview"
                                 << "preview first";
        QTest::newRow("Ask AI") << "Ask AI"
                                << "askAI first";
        // The 1 is the number of the PasteFormat value passed to the hook.
        QTest::newRow("Plain text") << "More/Paste as Plain Text"
                                    << "paste format 1 first";
        QTest::newRow("Edit") << "More/Edit"
                              << "edit 0 first";
        // The picker stands by the card the menu was opened on.
        QTest::newRow("Share") << "More/Share"
                               << "share first by 360,792 232x208";
        QTest::newRow("Delete") << "Delete"
                                << "delete first";
        // Nothing is chosen, so opening and leaving the menu must not make any call.
        QTest::newRow("Escape") << ""
                                << "";
    }
    void commandsGetTheClickedClip() {
        QFETCH(QString, choice);
        QFETCH(QString, call);
        MenuFixture f;
        const QList<ClipItem> clips{clipOf(ClipType::text, QStringLiteral("first")),
                                    clipOf(ClipType::text, QStringLiteral("second"))};
        f.store->setHistory(clips);
        // The other clip is selected on purpose: commands must go to the card that was clicked,
        // not to the current selection.
        f.store->replaceSelection({clips.at(1).id});
        f.open(clips.at(0), choice);
        QCOMPARE(f.calls, call.isEmpty() ? QStringList{} : QStringList{call});
    }

    void renameStoresATitleAndNeverClearsOne_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("answered") << std::optional<QString>(QStringLiteral("Renamed")) << "Renamed";
        // A prompt without an answer leaves the old title in place; it does not reset it.
        QTest::newRow("cancelled or blank") << std::optional<QString>() << "Old";
    }
    void renameStoresATitleAndNeverClearsOne() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, title);
        MenuFixture f;
        ClipItem clip = clipOf(ClipType::text, QStringLiteral("body"));
        clip.customTitle = QStringLiteral("Old");
        f.store->setHistory({clip});
        f.answer = answer;
        f.open(clip, QStringLiteral("More/Rename…"));
        // The prompt starts from the title the clip has now, shown here as its last part.
        QCOMPARE(f.prompts, QStringList{QStringLiteral("Rename|Card title|Old")});
        QCOMPARE(f.store->item(clip.id)->customTitle, std::optional<QString>(title));
    }

    void pinboardsOfferTogglesAndANewGroup() {
        MenuFixture f;
        const ClipItem clip = clipOf(ClipType::text, QStringLiteral("kept"));
        f.store->setHistory({clip});
        f.open(clip);
        // With no pinboard in the store, the submenu shows a disabled placeholder in place of
        // toggles.
        QCOMPARE(f.entries.value(QStringLiteral("Pin to Group/No Groups")), QStringLiteral("disabled"));

        // A new group is made in the fixed colour and holds a copy of the clip; cancelling makes none.
        f.open(clip, QStringLiteral("Pin to Group/New Group…"));
        // `answer` has no value yet, so this first prompt counts as cancelled and no group is
        // made.
        QVERIFY(f.store->pinboards().isEmpty());
        f.answer = QStringLiteral("Ideas");
        f.open(clip, QStringLiteral("Pin to Group/New Group…"));
        // Takes the last prompt because the cancelled one is still in the list. The preset name is
        // empty, hence the closing bar.
        QCOMPARE(f.prompts.last(), QStringLiteral("Create Group|Name|"));
        QCOMPARE(f.store->pinboards().size(), 1);
        // Held as a copy, so the checks below look at the group as it was right after it was made.
        const Pinboard board = f.store->pinboards().first();
        QCOMPARE(board.name, QStringLiteral("Ideas"));
        QCOMPARE(board.colorHex, ClipCardMenu::newGroupColor);
        QCOMPARE(board.items.size(), 1);

        // Its toggle is on; turning it off removes the clip from the group.
        f.open(clip, QStringLiteral("Pin to Group/Ideas"));
        // Entries are read before the choice is carried out, so this shows the toggle as it was on
        // opening, while the next line sees the store after it was switched off.
        QCOMPARE(f.entries.value(QStringLiteral("Pin to Group/Ideas")), QStringLiteral("enabled on"));
        QVERIFY(f.store->pinboards().first().items.isEmpty());
        f.open(clip, QStringLiteral("Pin to Group/Ideas"));
        // The same order again: the toggle reads as off when the menu opens, and choosing it puts
        // the clip back into the group.
        QCOMPARE(f.entries.value(QStringLiteral("Pin to Group/Ideas")), QStringLiteral("enabled"));
        QCOMPARE(f.store->pinboards().first().items.size(), 1);
    }

    void pinboardDotsTakeTheGroupColour() {
        const QImage dot = ClipCardMenu::pinboardMenuIcon(QStringLiteral("#34C759")).pixmap(12, 12).toImage();
        QCOMPARE(dot.size(), QSize(12, 12));
        // The pixel lies in the middle of the 12 by 12 icon, inside the dot. QColor::name() writes
        // lower case, so "#34C759" comes back as "#34c759".
        QCOMPARE(dot.pixelColor(6, 6).name(), QStringLiteral("#34c759"));
        // Inset by one pixel: the corners stay clear.
        QCOMPARE(dot.pixelColor(0, 0).alpha(), 0);
    }
};

QUILLFEN_TEST(ClipCardMenuTest)
#include "ClipCardMenuTest.moc"
