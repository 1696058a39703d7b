/*
 * Runs the clip commands against a store in a temporary folder, with the surrounding application
 * replaced by hooks. CommandsFixture answers the questions a command asks from preset fields and
 * records what was asked and, for hooks that would stop for the user, whether the bar was held up
 * at that moment. A test sets the answers, calls a command and compares the records and the store
 * with what it expects. Drafts and their alerts can arrive later through the event loop, so the
 * tests of openAIDraft() wait for them; the other commands are checked as soon as they return.
 */
#include "Monitor/ClipCommands.h"
#include "Language/Localization.h"
#include "Monitor/MonitorFixture.h"
#include "Platform/Offline/RecordingSharePicker.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The commands over a store in a throw-away folder; hooks record what the controller is asked.
struct CommandsFixture : StoreFixture {
    std::unique_ptr<ClipCommands> commands;
    // Handed out by the shareAnchor hook as the place for the picker; a test compares its address.
    QWindow window;

    // Two reasons to keep the bar from hiding: the commands set and clear the first through a
    // hook, the second is set by a test. The commands read them joined, as one yes or no.
    bool manualSuppression = false;
    bool helpPresented = false;
    // One entry per hook that would stop for the user, holding the manual flag as it stood then.
    // Its size tells how many times the user was asked, its values whether the bar was held up.
    QList<bool> suppressionSeen;
    QList<ClipCommands::DeleteConfirmation> questions;
    // Answers given to the delete question and to the file prompt; the defaults let a command go
    // through.
    bool confirm = true;
    bool filesUsable = true;
    // Per file address: the error its lease fails with; none: it opens.
    QHash<QString, FileAccessError> leaseErrors;
    // Equal at the end when each lease handed out was ended; a lease that failed to open counts in
    // neither.
    int leasesBegun = 0;
    int leasesEnded = 0;
    QStringList reselected;
    QList<ConversationDraft> drafts;
    // Message and informative text of each alert, with the suppression flag while it was up.
    QStringList alerts;
    QList<ClipItem> previews;
    // The clip whose preview is open, set by a test or by the showPreview hook, while previews
    // keeps one entry per call.
    std::optional<QUuid> previewed;
    QList<ClipItem> unsupported;
    // Empty stands for an editor the user cancelled.
    std::optional<ClipCommands::TextEdit> textEdit;
    bool anchored = true;
    QList<QList<ClipItem>> pasted;
    QList<QList<ClipItem>> queued;
    QStringList menuTexts;
    QList<bool> menuEnabled;
    QString menuChoice;
    // The picker belongs to the commands; the QPointer turns null when it is deleted, where a raw
    // pointer would dangle.
    QPointer<RecordingSharePicker> picker;

    // With `realAlerts`, alerts are the commands' own message boxes rather than recorded.
    explicit CommandsFixture(bool realAlerts = false) {
        // The hooks capture the fixture's address, so a fixture has to stay where it was built.
        ClipCommands::Hooks hooks;
        hooks.isAutoHideSuppressed = [this] { return manualSuppression || helpPresented; };
        hooks.setManualAutoHideSuppression = [this](bool on) { manualSuppression = on; };
        hooks.ensureFileAccess = [this](const ClipItem&) {
            suppressionSeen.append(manualSuppression);
            return filesUsable;
        };
        hooks.beginFileAccess = [this](const QStringList& urls) {
            FileAccessStore::LeaseResult result;
            for (const QString& url : urls) {
                if (leaseErrors.contains(url)) {
                    result.error = leaseErrors.value(url);
                    return result;
                }
            }
            QList<QUrl> resolved;
            for (const QString& url : urls) {
                resolved.append(QUrl(url));
            }
            ++leasesBegun;
            // The callback is kept by the lease and reaches back into the fixture, so a lease must
            // not outlive it.
            result.lease = std::make_shared<FileAccessLease>(resolved, [this] { ++leasesEnded; });
            return result;
        };
        hooks.reselectFile = [this](const QString& url) {
            suppressionSeen.append(manualSuppression);
            reselected.append(url);
            return true;
        };
        hooks.openConversation = [this](const ConversationDraft& draft) { drafts.append(draft); };
        if (!realAlerts) {
            hooks.showAlert = [this](const QString& message, const QString& informative) {
                suppressionSeen.append(manualSuppression);
                alerts.append(message + QStringLiteral(": ") + informative);
            };
        }
        hooks.editText = [this](const ClipItem&, bool) {
            suppressionSeen.append(manualSuppression);
            return textEdit;
        };
        hooks.showUnsupportedEditor = [this](const ClipItem& item) { unsupported.append(item); };
        hooks.showPreview = [this](const ClipItem& item) {
            previews.append(item);
            previewed = item.id;
        };
        hooks.previewedItemID = [this] { return previewed; };
        hooks.shareAnchor = [this](const QRect& askedFrom) -> std::optional<ClipCommands::ShareAnchor> {
            if (!anchored) {
                return std::nullopt;
            }
            // An empty rectangle means that no card asked, and the picker gets a fixed 200 by 100
            // area instead.
            return ClipCommands::ShareAnchor{&window, askedFrom.isEmpty() ? QRectF(0, 0, 200, 100) : askedFrom};
        };
        hooks.makeSharePicker = [this](const QVariantList& items) {
            auto made = std::make_unique<RecordingSharePicker>(items);
            picker = made.get();
            return made;
        };
        hooks.confirmDelete = [this](const ClipCommands::DeleteConfirmation& question) {
            suppressionSeen.append(manualSuppression);
            questions.append(question);
            return confirm;
        };
        // One image is enough to make a list unfit for a joined paste.
        hooks.canPasteItems = [](const QList<ClipItem>& items) {
            return std::none_of(items.begin(), items.end(),
                                [](const ClipItem& clip) { return clip.type == ClipType::image; });
        };
        hooks.pasteItems = [this](const QList<ClipItem>& items) { pasted.append(items); };
        hooks.startPasteQueue = [this](const QList<ClipItem>& items) { queued.append(items); };
        hooks.runMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            suppressionSeen.append(manualSuppression);
            menuTexts.clear();
            for (QAction* action : menu.actions()) {
                menuTexts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                menuEnabled.append(action->isEnabled());
            }
            // A second pass, so that the recorded list is complete even if an early entry is the
            // one chosen.
            for (QAction* action : menu.actions()) {
                if (action->text() == menuChoice) {
                    return action;
                }
            }
            return nullptr;
        };
        // Built last, with the hooks complete. Store and settings belong to the base struct, which
        // is destroyed after the members here, so the commands are gone before them.
        commands = std::make_unique<ClipCommands>(ClipCommands::Services{store.get(), settings.get()}, hooks);
    }

    QStringList historyTexts() const {
        QStringList texts;
        for (const ClipItem& clip : store->history()) {
            // A clip without text counts as an empty string, which keeps the positions in line
            // with the history.
            texts.append(clip.text.value_or(QString()));
        }
        return texts;
    }
};

} // namespace

class ClipCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One clip goes without a question; several only after the user confirms, with the promise of
    // undo unless the deletion is permanent.
    void deleteSelectionAsks_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("permanently");
        QTest::addColumn<bool>("settingPermanent");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("informative");
        // The English table words the undo key the desktop's way.
        const QString undo = localized(QStringLiteral("You can undo this with ⌘Z for the next 5 minutes."));
        const QString final = QStringLiteral("This cannot be undone.");
        // The answer is no and the clip still goes, 4 to 3, which shows that nobody was asked.
        QTest::newRow("one clip") << 1 << false << false << false << 3 << QString();
        QTest::newRow("two, confirmed") << 2 << false << false << true << 2 << undo;
        QTest::newRow("two, cancelled") << 2 << false << false << false << 4 << undo;
        // The argument and the setting each suffice for a permanent deletion, so this row and the
        // next expect the same text.
        QTest::newRow("three, permanently") << 3 << true << false << true << 1 << final;
        QTest::newRow("three, setting permanent") << 3 << false << true << true << 1 << final;
    }

    void deleteSelectionAsks() {
        QFETCH(int, selected);
        QFETCH(bool, permanently);
        QFETCH(bool, settingPermanent);
        QFETCH(bool, confirm);
        QFETCH(int, remaining);
        QFETCH(QString, informative);
        CommandsFixture f;
        f.settings->setDeletePermanently(settingPermanent);
        f.confirm = confirm;
        const QList<ClipItem> clips = textClips(4);
        f.store->setHistory(clips);
        QSet<QUuid> ids;
        for (int i = 0; i < selected; ++i) {
            ids.insert(clips.at(i).id);
        }
        f.store->replaceSelection(ids);

        f.commands->deleteEffectiveSelection(permanently);

        QCOMPARE(f.store->history().size(), remaining);
        if (selected == 1) {
            QVERIFY(f.questions.isEmpty());
            return;
        }
        const QString count = QString::number(selected);
        QCOMPARE(f.questions.size(), 1);
        const ClipCommands::DeleteConfirmation& question = f.questions.first();
        QCOMPARE(question.message, QStringLiteral("Delete %1 Clips?").arg(count));
        QCOMPARE(question.informativeText, informative);
        QCOMPARE(question.confirmTitle, QStringLiteral("Delete %1 Clips").arg(count));
        QCOMPARE(question.cancelTitle, QStringLiteral("Cancel"));
        // The bar stays up while the question is asked and may hide again afterwards.
        QCOMPARE(f.suppressionSeen, QList<bool>{true});
        QVERIFY(!f.manualSuppression);
        // Of the rows that get this far, just the confirmed one without either permanent flag
        // gives true.
        QCOMPARE(f.store->hasUndoableDeletion(), confirm && !permanently && !settingPermanent);
    }

    void deleteFromACard() {
        CommandsFixture f;
        const QList<ClipItem> clips = textClips(4);
        f.store->setHistory(clips);
        f.store->replaceSelection({clips.at(0).id, clips.at(1).id});

        // Clip 3 lies outside the selection, so it goes alone and the selection stays as it was.
        f.commands->deleteSelection(clips.at(3));
        QVERIFY(f.questions.isEmpty());
        QCOMPARE(f.historyTexts(),
                 (QStringList{QStringLiteral("clip 0"), QStringLiteral("clip 1"), QStringLiteral("clip 2")}));
        QCOMPARE(f.store->multiSelectedIDs(), (QSet<QUuid>{clips.at(0).id, clips.at(1).id}));

        // Clip 1 is one of the two selected, so the whole selection goes, and two clips are enough
        // for the question.
        f.commands->deleteSelection(clips.at(1));
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.historyTexts(), QStringList{QStringLiteral("clip 2")});
    }

    // Clear History asks first, naming how many clips go; the pinboards stay and nothing can be
    // undone. The question runs with the bar held up, and the flag goes back to what it was (the
    // More menu that offers the command holds it up too).
    void clearHistoryAsks_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("three, confirmed") << 3 << true << "Clear 3 Clips from History?";
        QTest::newRow("three, cancelled") << 3 << false << "Clear 3 Clips from History?";
        QTest::newRow("one, confirmed") << 1 << true << "Clear 1 Clip from History?";
        QTest::newRow("empty: nothing to ask") << 0 << false << "";
    }
    void clearHistoryAsks() {
        QFETCH(int, clips);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        CommandsFixture f;
        f.confirm = confirm;
        // One clip more than the row says, deleted again at once: the history is left with the
        // wanted number and a deletion that can be undone. The zero row thus starts with an empty
        // history and an undo still pending.
        f.store->setHistory(textClips(clips + 1));
        f.store->deleteItems({f.store->history().last()}, BarSource::history(), false);
        Pinboard board;
        board.name = QStringLiteral("Kept");
        board.items = {textClip(QStringLiteral("pinned"))};
        f.store->setPinboards({board});
        // Set beforehand, so a command that clears the flag at its end, instead of restoring it,
        // fails.
        f.manualSuppression = true;

        f.commands->clearHistory();

        if (message.isEmpty()) {
            QVERIFY(f.questions.isEmpty());
        } else {
            const ClipCommands::DeleteConfirmation expected{
                message, QStringLiteral("Pinboards are kept. This cannot be undone."), QStringLiteral("Clear History"),
                QStringLiteral("Cancel")};
            QCOMPARE(f.questions, QList<ClipCommands::DeleteConfirmation>{expected});
            QCOMPARE(f.suppressionSeen, QList<bool>{true});
        }
        QVERIFY(f.manualSuppression);
        // An empty history counts as cleared without a question, and the pending undo goes with
        // it. After a cancel both the clips and the undo remain.
        const bool cleared = confirm || clips == 0;
        QCOMPARE(f.store->history().size(), cleared ? 0 : clips);
        QCOMPARE(f.store->hasUndoableDeletion(), !cleared);
        QCOMPARE(f.store->pinboards().size(), 1);
        QCOMPARE(f.store->pinboards().first().items.size(), 1);
    }

    // Delete Pinboard asks first, naming the pinboard and how many clips go with it.
    void deletePinboardAsks_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("informative");
        // The wording follows the number: two are counted, one is named without a figure, and for
        // none the sentence about clips drops out.
        QTest::newRow("two clips, confirmed") << 2 << true << "Its 2 clips are deleted with it. This cannot be undone.";
        QTest::newRow("two clips, cancelled")
            << 2 << false << "Its 2 clips are deleted with it. This cannot be undone.";
        QTest::newRow("one clip") << 1 << true << "Its clip is deleted with it. This cannot be undone.";
        QTest::newRow("empty") << 0 << true << "This cannot be undone.";
    }
    void deletePinboardAsks() {
        QFETCH(int, clips);
        QFETCH(bool, confirm);
        QFETCH(QString, informative);
        CommandsFixture f;
        f.confirm = confirm;
        f.store->setHistory(textClips(2));
        Pinboard doomed;
        doomed.name = QStringLiteral("Drafts");
        doomed.items = textClips(clips);
        Pinboard other;
        other.name = QStringLiteral("Other");
        // The doomed one stands first, so last() is the other one whether one or two remain.
        f.store->setPinboards({doomed, other});

        f.commands->deletePinboard(doomed.id);

        const ClipCommands::DeleteConfirmation expected{QStringLiteral("Delete Pinboard “Drafts”?"), informative,
                                                        QStringLiteral("Delete Pinboard"), QStringLiteral("Cancel")};
        QCOMPARE(f.questions, QList<ClipCommands::DeleteConfirmation>{expected});
        QCOMPARE(f.suppressionSeen, QList<bool>{true});
        QVERIFY(!f.manualSuppression);
        QCOMPARE(f.store->pinboards().size(), confirm ? 1 : 2);
        QCOMPARE(f.store->pinboards().last().id, other.id);
        QCOMPARE(f.store->history().size(), 2);

        // An unknown id asks nothing: the count stays at the one question from before.
        f.commands->deletePinboard(QUuid::createUuid());
        QCOMPARE(f.questions.size(), 1);
    }

    void shareItemsByType() {
        CommandsFixture f;
        ClipItem color;
        color.type = ClipType::color;
        color.colorHex = QStringLiteral("#336699");
        // A colour is shared as its hex text and a text clip as its words; neither needs resolved
        // addresses.
        QCOMPARE(f.commands->shareItems(color, std::nullopt), QVariantList{QStringLiteral("#336699")});
        QCOMPARE(f.commands->shareItems(textClip(QStringLiteral("words")), std::nullopt),
                 QVariantList{QStringLiteral("words")});

        ClipItem image;
        image.type = ClipType::image;
        // Two ways to have no image: no file name, and a name with no file behind it. Both give an
        // empty list rather than an address that leads nowhere.
        QVERIFY(f.commands->shareItems(image, std::nullopt).isEmpty());
        image.imageFileName = QStringLiteral("5B0C2E8A-2D3B-4C84-9F4C-1A2B3C4D5E6F.png");
        QVERIFY(f.commands->shareItems(image, std::nullopt).isEmpty());
        // storeImageData() puts the picture into the store and returns the name to keep in the
        // clip.
        image.imageFileName = f.store->storeImageData(pngOf());
        const QVariantList shared = f.commands->shareItems(image, std::nullopt);
        QCOMPARE(shared.size(), 1);
        // The desktop's services take files: the image goes as its file in the store.
        const QUrl imageFile = shared.first().toUrl();
        QVERIFY(imageFile.isLocalFile());
        QCOMPARE(QImage(imageFile.toLocalFile()).size(), QSize(3, 2));

        const QList<QUrl> urls{QUrl(QStringLiteral("file:///tmp/a.txt"))};
        // The clip lists no files of its own, so the shared address comes from the resolved list
        // passed in. Without that list a file clip shares nothing.
        QCOMPARE(f.commands->shareItems(fileClip({}), urls), QVariantList{urls.first()});
        QVERIFY(f.commands->shareItems(fileClip({}), std::nullopt).isEmpty());
    }

    // A file clip's session holds its lease until the picker is done, then goes. The bar stays up
    // while the picker is open: the desktop's picker closes with it.
    void shareAFileClip() {
        CommandsFixture f;
        // Asked from a card: the picker stands at the card's centre.
        f.commands->showSharePicker(fileClip({QStringLiteral("file:///tmp/a.txt")}), QRect(20, 10, 60, 40));
        QVERIFY(f.picker);
        QCOMPARE(f.picker->showCount(), 1);
        QCOMPARE(f.picker->window(), &f.window);
        // The centre is 20 + 60 / 2 = 50 across and 10 + 40 / 2 = 30 down.
        QCOMPARE(f.picker->anchor().center(), QPoint(50, 30));
        QCOMPARE(f.picker->items(), QVariantList{QUrl(QStringLiteral("file:///tmp/a.txt"))});
        QCOMPARE(f.commands->openShareSessions(), 1);
        QCOMPARE(f.leasesEnded, 0);
        QVERIFY(f.manualSuppression);

        // Choosing a service does not end the session: the flag stays up until share() is called,
        // and then session, lease and flag go together.
        f.picker->choose(QStringLiteral("mail"));
        QVERIFY(f.manualSuppression);
        f.picker->share(QStringLiteral("mail"));
        QCOMPARE(f.commands->openShareSessions(), 0);
        QCOMPARE(f.leasesEnded, 1);
        QVERIFY(!f.manualSuppression);
        // Objects waiting in deleteLater() are destroyed now, while the fixture that the hooks
        // point into still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void shareStopsEarly_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("prompt refused") << QStringLiteral("prompt");
        QTest::newRow("lease fails") << QStringLiteral("lease");
        QTest::newRow("no anchor") << QStringLiteral("anchor");
    }

    void shareStopsEarly() {
        QFETCH(QString, obstacle);
        CommandsFixture f;
        const QString url = QStringLiteral("file:///tmp/a.txt");
        // Each row spoils one answer and leaves the other two good, so the obstacle named is the
        // one that stops the command.
        f.filesUsable = obstacle != QStringLiteral("prompt");
        if (obstacle == QStringLiteral("lease")) {
            f.leaseErrors.insert(url, FileAccessError::unavailable(FileAccessStatus::missing));
        }
        f.anchored = obstacle != QStringLiteral("anchor");
        f.commands->showSharePicker(fileClip({url}));
        // However far the command came, it leaves no picker and no session behind and the bar free
        // to hide.
        QVERIFY(!f.picker);
        QCOMPARE(f.commands->openShareSessions(), 0);
        QVERIFY(!f.manualSuppression);
    }

    // The file asked for: the given one, else the first that does not open, else the first.
    void restoreFileAccessChoosesAFile_data() {
        // Empty: no path given.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given path") << "file:///x" << QStringList{} << "file:///x";
        QTest::newRow("all open") << QString() << QStringList{} << "file:///a";
        QTest::newRow("second missing") << QString() << QStringList{QStringLiteral("file:///b")} << "file:///b";
        // Both files fail, and the order in the clip decides.
        QTest::newRow("first refused") << QString()
                                       << QStringList{QStringLiteral("file:///a"), QStringLiteral("file:///b")}
                                       << "file:///a";
    }

    void restoreFileAccessChoosesAFile() {
        QFETCH(QString, value);
        QFETCH(QStringList, failing);
        QFETCH(QString, expected);
        CommandsFixture f;
        for (const QString& url : failing) {
            f.leaseErrors.insert(url, FileAccessError::unavailable(FileAccessStatus::missing));
        }
        // Suppression is on here although manualSuppression is false. The command reads the joined
        // answer and writes it back afterwards, so the manual flag ends up true.
        f.helpPresented = true;
        const std::optional<QString> given = value.isEmpty() ? std::nullopt : std::optional(value);
        f.commands->restoreFileAccess(fileClip({QStringLiteral("file:///a"), QStringLiteral("file:///b")}), given);
        QCOMPARE(f.reselected, QStringList{expected});
        QCOMPARE(f.suppressionSeen, QList<bool>{true});
        // Restored to what it was: the help popover still counts as suppression.
        QVERIFY(f.manualSuppression);

        // Nothing to point at again: a text clip is passed over even when a path is given, and so
        // is a file clip without files.
        CommandsFixture other;
        other.commands->restoreFileAccess(textClip(QStringLiteral("t")), given);
        other.commands->restoreFileAccess(fileClip({}), std::nullopt);
        QVERIFY(other.reselected.isEmpty());
    }

    void movePreviewStepsThroughVisibleClips() {
        CommandsFixture f;
        const QList<ClipItem> clips = textClips(3);
        f.store->setHistory(clips);
        f.store->replaceSelection({clips.at(0).id, clips.at(2).id});
        // No preview is open, so there is nothing to step from.
        f.commands->movePreview(1);
        QVERIFY(f.previews.isEmpty());

        f.previewed = clips.at(1).id;
        // From index 1 to index 2. The clip shown also becomes the single selection, replacing the
        // two selected before.
        f.commands->movePreview(1);
        QCOMPARE(f.previews.size(), 1);
        QCOMPARE(f.previews.last().id, clips.at(2).id);
        QCOMPARE(f.store->selectedID(), std::optional(clips.at(2).id));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());

        // Index 3 lies past the end, and the step after it leads to 2 - 3 = -1, before the start.
        // Both are ignored rather than cut to the nearest clip.
        f.commands->movePreview(1);
        QCOMPARE(f.previews.size(), 1);
        f.commands->movePreview(-3);
        QCOMPARE(f.previews.size(), 1);
    }

    void editItem_data() {
        QTest::addColumn<ClipType>("type");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("previewedBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("previews");
        QTest::newRow("edited, previewed") << ClipType::text << true << true << "new" << 1;
        QTest::newRow("edited, not previewed") << ClipType::text << true << false << "new" << 0;
        QTest::newRow("cancelled") << ClipType::text << false << true << "old" << 0;
        // An edit is waiting, but an image goes to the showUnsupportedEditor hook and the edit is
        // not applied.
        QTest::newRow("image") << ClipType::image << true << true << "old" << 0;
    }

    void editItem() {
        QFETCH(ClipType, type);
        QFETCH(bool, edited);
        QFETCH(bool, previewedBefore);
        QFETCH(QString, text);
        QFETCH(int, previews);
        CommandsFixture f;
        const ClipItem clip = textClip(QStringLiteral("old"), type);
        f.store->setHistory({clip});
        if (previewedBefore) {
            f.previewed = clip.id;
        }
        if (edited) {
            f.textEdit = ClipCommands::TextEdit{QStringLiteral("new"), std::nullopt, std::nullopt};
        }
        f.commands->editItem(clip, false);
        // Looked up by id: the edit keeps the clip's identity.
        QCOMPARE(f.store->item(clip.id)->text, std::optional(text));
        // The preview is shown again when its clip has changed, and not after a cancel or when it
        // was closed.
        QCOMPARE(f.previews.size(), previews);
        QCOMPARE(f.unsupported.size(), type == ClipType::image ? 1 : 0);
        QVERIFY(!f.manualSuppression);
        // The hook for unsupported clips records no flag, so the image row has none to compare.
        if (type != ClipType::image) {
            QCOMPARE(f.suppressionSeen, QList<bool>{true});
        }
    }

    void askAI() {
        CommandsFixture f;
        const QList<ClipItem> clips = textClips(3);
        f.store->setHistory(clips);
        f.store->replaceSelection({clips.at(0).id, clips.at(2).id});
        // A card outside the selection is asked about alone and becomes the selection itself.
        f.commands->askAI(clips.at(1));
        QCOMPARE(f.drafts.size(), 1);
        QCOMPARE(f.drafts.first().materials.size(), 1);
        QCOMPARE(f.drafts.first().materials.first().sourceClipID, clips.at(1).id);
        QCOMPARE(f.store->selectedID(), std::optional(clips.at(1).id));

        // Selected anew because askAI() has just replaced the selection. The set has no order; the
        // materials follow the history, with clip 2 second.
        f.store->replaceSelection({clips.at(0).id, clips.at(2).id});
        f.commands->askAISelection();
        QCOMPARE(f.drafts.size(), 2);
        QCOMPARE(f.drafts.last().materials.size(), 2);
        QCOMPARE(f.drafts.last().materials.at(1).sourceClipID, clips.at(2).id);

        f.store->setSource(BarSource::browser());
        // In this source the command opens nothing, so the count stays at two.
        f.commands->askAISelection();
        QCOMPARE(f.drafts.size(), 2);
    }

    // Image files are read through a file lease that ends afterwards; clips that cannot become
    // materials are reported and open nothing.
    void openAIDraft_data() {
        // A keyword, not a clip: openAIDraft() reads its beginning and ending to choose the file,
        // the title and the preset lease error.
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("filesUsable");
        QTest::addColumn<QString>("expected");
        // Counts the calls of ensureFileAccess. Images kept by the store need none, nor does the
        // document, which is turned down without a prompt.
        QTest::addColumn<int>("prompts");
        QTest::newRow("image clip") << "image" << true << "image" << 0;
        QTest::newRow("image clip whose file is gone")
            << "image gone" << true << "The original image for “gone.png” is missing. Copy the image again and retry."
            << 0;
        QTest::newRow("image file that is no image")
            << "image broken" << true
            << "The original image for “broken.png” is missing. Copy the image again and retry." << 0;
        QTest::newRow("file clip of one picture") << "file png" << true << "image" << 1;
        // Qt reads a stored address's percent-encoded noncharacters as replacement characters: another file.
        QTest::newRow("picture whose name holds noncharacters") << "file odd png" << true << "image" << 1;
        QTest::newRow("file clip of a document")
            << "file pdf" << true
            << "“report.pdf” is a file path. This draft supports text and images. Copy the file contents and retry."
            << 0;
        // The null string matters: it stands for neither a draft nor an alert, and the test asks
        // isNull(), which an empty literal would not satisfy.
        QTest::newRow("picture the user did not point at again") << "file png" << false << QString() << 1;
        QTest::newRow("picture whose access was lost")
            << "file png refused" << true
            << "“shot.png” is a file path. This draft supports text and images. Copy the file contents and retry." << 1;
        QTest::newRow("blank text") << "blank" << true << "Select a text or image card with content first." << 0;
    }
    void openAIDraft() {
        QFETCH(QString, clip);
        QFETCH(bool, filesUsable);
        QFETCH(QString, expected);
        QFETCH(int, prompts);
        CommandsFixture f;
        f.filesUsable = filesUsable;
        const QByteArray png = pngOf();
        const QDir images(f.store->imagesDir());
        // Nothing has been stored yet, so the folder may not exist; the path "." makes the folder
        // itself.
        QVERIFY(images.mkpath(QStringLiteral(".")));
        const QString shotName = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001.png");
        const QString brokenName = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002.png");
        writeFile(images.filePath(shotName), png);
        writeFile(images.filePath(brokenName), "not a picture");
        writeFile(f.dir.filePath(QStringLiteral("shot.png")), png);
        writeFile(f.dir.filePath(QStringLiteral("report.pdf")), "%PDF-1.4");
        const QString oddName = QStringLiteral("shot\uFDD0\uFFFF.png");
        writeFile(f.dir.filePath(oddName), png);
        // Also the key for the preset lease error, so it has to be the very string the clip holds.
        const QString shotURL = QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("shot.png"))).toString();

        // Three blanks: the blank row keeps this clip as it is, the other rows replace or convert
        // it.
        ClipItem item = textClip(QStringLiteral("   "));
        if (clip.startsWith(QStringLiteral("image"))) {
            item.type = ClipType::image;
            item.text.reset();
            item.imageFileName = clip.endsWith(QStringLiteral("broken")) ? brokenName
                                 : clip.endsWith(QStringLiteral("gone"))
                                     ? QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000F.png")
                                     : shotName;
            item.customTitle = clip.endsWith(QStringLiteral("broken")) ? QStringLiteral("broken.png")
                               : clip.endsWith(QStringLiteral("gone")) ? QStringLiteral("gone.png")
                                                                       : QString();
        } else if (clip.startsWith(QStringLiteral("file"))) {
            // The odd name is passed fully percent-encoded, so its characters reach the command
            // intact; the other addresses are in Qt's ordinary form.
            item = fileClip({clip.contains(QStringLiteral("pdf"))
                                 ? QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("report.pdf"))).toString()
                             : clip.contains(QStringLiteral("odd"))
                                 ? QUrl::fromLocalFile(f.dir.filePath(oddName)).toString(QUrl::FullyEncoded)
                                 : shotURL});
            if (clip.endsWith(QStringLiteral("refused"))) {
                f.leaseErrors.insert(shotURL, FileAccessError::unavailable(FileAccessStatus::missing));
            }
        }
        // This text is usable in each row, so an alert without a draft shows that one unusable
        // clip stops the whole list.
        const ClipItem text = textClip(QStringLiteral("context"));
        const QList<ClipItem> items =
            clip == QStringLiteral("blank") ? QList<ClipItem>{item, text} : QList<ClipItem>{text, item};
        f.commands->openAIDraft(items);

        // The result can come later through the event loop. A row that expects nothing is let
        // through at once and does its waiting below.
        QTRY_VERIFY_WITH_TIMEOUT(!f.drafts.isEmpty() || !f.alerts.isEmpty() || expected.isNull(), 3000);
        // One entry per prompt and one for an alert: the picture whose access was lost makes 1 + 1
        // = 2.
        QCOMPARE(f.suppressionSeen.size(), prompts + (f.alerts.isEmpty() ? 0 : 1));
        if (expected == QStringLiteral("image")) {
            QCOMPARE(f.drafts.size(), 1);
            const QList<ConversationMaterial>& materials = f.drafts.first().materials;
            QCOMPARE(materials.size(), 2);
            QCOMPARE(materials.at(0).text, std::optional(QStringLiteral("context")));
            // The file's bytes go into the draft as they are, not encoded again.
            QCOMPARE(materials.at(1).imageData, std::optional(png));
            QCOMPARE(materials.at(1).text, std::nullopt);
            QVERIFY(f.alerts.isEmpty());
        } else if (!expected.isNull()) {
            QCOMPARE(f.alerts, QStringList{QStringLiteral("Materials Not Ready: ") + expected});
            QVERIFY(f.drafts.isEmpty());
            // The bar stays while the alert is up and lets go afterwards.
            QVERIFY(f.suppressionSeen.last());
            QVERIFY(!f.manualSuppression);
        } else {
            // Gives a late draft or alert time to appear before both are found absent.
            QTest::qWait(50);
            QVERIFY(f.drafts.isEmpty());
            QVERIFY(f.alerts.isEmpty());
        }
        // Every lease handed out was ended.
        QCOMPARE(f.leasesEnded, f.leasesBegun);
        // A lease is begun for each picture that ends in a draft and for stored images that turn
        // out gone or broken. The trailing blank in the prefix picks just those two rows. A
        // refused lease is not counted as begun.
        QCOMPARE(f.leasesBegun > 0, expected == QStringLiteral("image") || clip.startsWith(QStringLiteral("image ")));
    }

    // A file's name is shown in the alert as written: read as markup, an <img> would load the local file it names.
    void materialsAlertShowsTheNameAsWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << QStringLiteral("<b>bold.pdf");
        // A file name cannot hold a slash, so the path is written with %2F, which an address
        // reader turns into /tmp/x.
        QTest::newRow("image of a local file") << QStringLiteral("<img src=\"file:%2Ftmp%2Fx\">z");
        // U+202E makes the text after it run from right to left, so fdp.exe would be displayed as
        // exe.pdf. The name in the alert has to contain the character unchanged.
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Efdp.exe");
    }
    void materialsAlertShowsTheNameAsWritten() {
        QFETCH(QString, name);
        CommandsFixture f(true);
        const QString path = f.dir.filePath(name);
        writeFile(path, "%PDF-1.4");
        QString informative;
        QList<Qt::TextFormat> formats;
        // The alert is modal: it is read and closed from the event loop it runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Null until the box is up; the timer then tries again 10 ms later.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            poll.stop();
            informative = box->informativeText();
            // Labels without text, such as one that holds an icon, are skipped.
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    formats.append(label->textFormat());
                }
            }
            // Ends the box's own event loop, which lets the test go on.
            box->done(0);
        });
        poll.start(10);
        // Percent-encoding carries the markup characters and the override through the address
        // unchanged.
        f.commands->openAIDraft({textClip(QStringLiteral("context")),
                                 fileClip({QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())})});
        QTRY_VERIFY_WITH_TIMEOUT(!informative.isEmpty(), 3000);
        QVERIFY2(informative.contains(QStringLiteral("“") + name + QStringLiteral("”")), qPrintable(informative));
        // Two labels, the message and the informative text, and neither may be left to Qt's guess
        // at markup.
        QCOMPARE(formats, QList<Qt::TextFormat>(2, Qt::PlainText));
    }

    // A pipe named like a picture, in the images folder or as a file clip, is never opened for reading: a reader
    // would wait for a writer for good. The draft says the image cannot be used.
    void anImageThatIsAPipeIsNotWaitedFor_data() {
        QTest::addColumn<bool>("fileClip");
        QTest::newRow("image clip") << false;
        QTest::newRow("file clip") << true;
    }
    void anImageThatIsAPipeIsNotWaitedFor() {
        QFETCH(bool, fileClip);
        CommandsFixture f;
        const QDir images(f.store->imagesDir());
        QVERIFY(images.mkpath(QStringLiteral(".")));
        const QString name = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000003.png");
        const QString path = fileClip ? f.dir.filePath(QStringLiteral("stuck.png")) : images.filePath(name);
        // mkfifo() and open() take the name in the file system's own encoding.
        const QByteArray pipe = QFile::encodeName(path);
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        ClipItem item = textClip(QString());
        if (fileClip) {
            // The leading :: is needed because the local bool hides the function of the same name.
            item = ::fileClip({QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        } else {
            item.type = ClipType::image;
            item.text.reset();
            item.imageFileName = name;
            item.customTitle = QStringLiteral("stuck.png");
        }
        f.commands->openAIDraft({textClip(QStringLiteral("context")), item});

        // A reader stuck on the pipe would keep the alert from coming, so its arrival is the first
        // sign that nothing waited.
        QTRY_COMPARE_WITH_TIMEOUT(f.alerts.size(), 1, 5000);
        QVERIFY(f.drafts.isEmpty());
        QCOMPARE(f.leasesEnded, f.leasesBegun);
        // A writer opens only while someone reads: nobody does.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        // Saved at once, since close() or a later call may overwrite errno.
        const int error = errno;
        if (writer >= 0) {
            ::close(writer);
        }
        QCOMPARE(writer, -1);
        QCOMPARE(error, ENXIO);
    }

    void selectionMenuOffersTheSelectedClips_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("pasteTitle");
        QTest::addColumn<bool>("pasteEnabled");
        QTest::newRow("one clip, paste") << 1 << false << "Paste"
                                         << "Paste" << true;
        QTest::newRow("two clips, paste joined") << 2 << false << "Paste selected text"
                                                 << "Paste selected text" << true;
        // The image blocks the joined paste but not the queue, which is the entry chosen here.
        QTest::newRow("an image among them") << 2 << true << "Paste in Sequence"
                                             << "Paste selected text" << false;
        QTest::newRow("clear") << 3 << false << "Clear Selection"
                               << "Paste selected text" << true;
        QTest::newRow("dismissed") << 2 << false << ""
                                   << "Paste selected text" << true;
    }
    void selectionMenuOffersTheSelectedClips() {
        QFETCH(int, selected);
        QFETCH(bool, withImage);
        QFETCH(QString, choice);
        QFETCH(QString, pasteTitle);
        QFETCH(bool, pasteEnabled);
        CommandsFixture f;
        QList<ClipItem> clips = textClips(3);
        if (withImage) {
            // Index 1 lies within the two that are selected, so the image is among the clips
            // canPasteItems judges.
            clips[1].type = ClipType::image;
        }
        f.store->setHistory(clips);
        QSet<QUuid> ids;
        for (int i = 0; i < selected; ++i) {
            ids.insert(clips.at(i).id);
        }
        f.store->replaceSelection(ids);
        f.menuChoice = choice;
        f.manualSuppression = false;
        f.commands->showSelectionMenu(QPoint(10, 10));

        QCOMPARE(f.menuTexts,
                 (QStringList{QStringLiteral("Selected %1 items").arg(selected), pasteTitle,
                              QStringLiteral("Paste in Sequence"), QStringLiteral("-"), QStringLiteral("Ask AI"),
                              QStringLiteral("-"), QStringLiteral("Clear Selection")}));
        // The first entry is a heading and cannot be chosen.
        QVERIFY(!f.menuEnabled.at(0));
        QCOMPARE(f.menuEnabled.at(1), pasteEnabled);
        // The bar stays up while the menu is open; afterwards the flag is clear.
        QCOMPARE(f.suppressionSeen, QList<bool>{true});
        QVERIFY(!f.manualSuppression);

        // History order is expected although the ids went in as an unordered set.
        const QList<ClipItem> expected = clips.mid(0, selected);
        // Both paste titles lead to pasteItems. The queue's title begins with the same word and
        // has to be excluded by name.
        QCOMPARE(f.pasted, choice.startsWith(QStringLiteral("Paste")) && choice != QStringLiteral("Paste in Sequence")
                               ? QList<QList<ClipItem>>{expected}
                               : QList<QList<ClipItem>>{});
        QCOMPARE(f.queued, choice == QStringLiteral("Paste in Sequence") ? QList<QList<ClipItem>>{expected}
                                                                         : QList<QList<ClipItem>>{});
        // A selection can live in either place, the set or the single id, so both have to be
        // empty. Choices other than Clear Selection leave it standing.
        QCOMPARE(f.store->multiSelectedIDs().isEmpty() && !f.store->selectedID(),
                 choice == QStringLiteral("Clear Selection"));
    }

    void selectionMenuWithNothingSelectedShowsNothing() {
        CommandsFixture f;
        f.store->setHistory(textClips(2));
        f.store->replaceSelection({});
        // An empty selection ends the command before runMenu is called, so no titles are recorded.
        f.commands->showSelectionMenu(QPoint(0, 0));
        QVERIFY(f.menuTexts.isEmpty());
    }
};

QUILLFEN_TEST(ClipCommandsTest)
#include "ClipCommandsTest.moc"
