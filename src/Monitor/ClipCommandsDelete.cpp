/*
 * Deletes clips, the history or a pinboard, asking first where more than a single clip is at
 * stake. Each command counts what would go, builds the texts for that count and passes them to
 * confirm(), which holds the bar up while the hook or the message box asks. The store is called
 * only after a yes, or directly where no question is needed.
 */
#include "Monitor/ClipCommands.h"

#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/PlainTextAlert.h"

#include <QMessageBox>
#include <QPushButton>

void ClipCommands::deleteEffectiveSelection(bool permanently) {
    const QList<ClipItem> items = services.store->selectedVisibleItems();
    if (items.isEmpty()) {
        return;
    }
    ClipboardStore& store = *services.store;
    // A single clip skips the question, as || does not evaluate confirm() then. The list was taken
    // before asking, so the clips deleted are the ones counted, even if the selection changes
    // meanwhile.
    if (items.size() == 1 || confirm(deleteConfirmation(int(items.size()), permanently))) {
        store.deleteItems(items, store.source(), permanently);
    }
}

void ClipCommands::deleteSelection(const ClipItem& clicked) {
    ClipboardStore& store = *services.store;
    // With three visible clips selected, deleting one of their cards asks about all three; a card
    // outside the selection goes alone, without a question.
    if (store.multiSelectedIDs().contains(clicked.id)) {
        deleteEffectiveSelection(false);
        return;
    }
    store.deleteItems({clicked}, store.source(), false);
}

void ClipCommands::clearHistory() {
    const int count = int(services.store->history().size());
    if (count == 0 || confirm(clearHistoryConfirmation(count))) {
        services.store->clearHistory();
    }
}

void ClipCommands::deletePinboard(const QUuid& boardID) {
    // Looked up for the name and the clip count in the question; an unknown id ends the loop with
    // nothing asked.
    for (const Pinboard& board : services.store->pinboards()) {
        if (board.id != boardID) {
            continue;
        }
        // The store ignores a pinboard that went away while the question was up.
        if (confirm(deletePinboardConfirmation(board.name, int(board.items.size())))) {
            services.store->deletePinboard(boardID);
        }
        // Leaves at once, as the deletion may have changed the list being walked.
        return;
    }
}

ClipCommands::DeleteConfirmation ClipCommands::deleteConfirmation(int count, bool permanently) const {
    // Undo is promised only when neither the caller nor the setting makes the deletion permanent.
    // The title has no wording for one clip, since deleteEffectiveSelection asks only from two
    // upwards.
    const bool undoable = !permanently && !services.settings->deletePermanently();
    return DeleteConfirmation{
        localizedWithCount(QStringLiteral("Delete %d Clips?"), count),
        undoable ? localized(QStringLiteral("You can undo this with ⌘Z for the next 5 minutes."))
                 : localized(QStringLiteral("This cannot be undone.")),
        localizedWithCount(QStringLiteral("Delete %d Clips"), count),
        localized(QStringLiteral("Cancel")),
    };
}

ClipCommands::DeleteConfirmation ClipCommands::clearHistoryConfirmation(int count) const {
    return DeleteConfirmation{
        count == 1 ? localized(QStringLiteral("Clear 1 Clip from History?"))
                   : localizedWithCount(QStringLiteral("Clear %d Clips from History?"), count),
        localized(QStringLiteral("Pinboards are kept. This cannot be undone.")),
        localized(QStringLiteral("Clear History")),
        localized(QStringLiteral("Cancel")),
    };
}

ClipCommands::DeleteConfirmation ClipCommands::deletePinboardConfirmation(const QString& name, int count) const {
    // The name is put in after translation, so each language can place it freely. A pinboard
    // “Work” with 2 clips is asked about by that name, with “Its 2 clips are deleted with it”; an
    // empty one gets no sentence about clips.
    QString informative;
    if (count == 0) {
        informative = localized(QStringLiteral("This cannot be undone."));
    } else if (count == 1) {
        informative = localized(QStringLiteral("Its clip is deleted with it. This cannot be undone."));
    } else {
        informative =
            localizedWithCount(QStringLiteral("Its %d clips are deleted with it. This cannot be undone."), count);
    }
    return DeleteConfirmation{
        localized(QStringLiteral("Delete Pinboard “%@”?")).replace(QLatin1String("%@"), name),
        informative,
        localized(QStringLiteral("Delete Pinboard")),
        localized(QStringLiteral("Cancel")),
    };
}

// Restores the earlier suppression, so a question asked while the bar is already held up does not
// release it.
bool ClipCommands::confirm(const DeleteConfirmation& confirmation) {
    return runRestoringSuppression(
        [&] { return hooks.confirmDelete ? hooks.confirmDelete(confirmation) : askInMessageBox(confirmation); });
}

bool ClipCommands::askInMessageBox(const DeleteConfirmation& confirmation) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    PlainTextAlert::setTexts(box, confirmation.message, confirmation.informativeText);
    QPushButton* confirm = box.addButton(confirmation.confirmTitle, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(confirmation.cancelTitle, QMessageBox::RejectRole);
    // Return and Escape both land on cancel, so deleting takes a deliberate choice of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Compared by button, because exec() gives no standard button value for custom ones. Closing
    // the box counts as cancel.
    return box.clickedButton() == confirm;
}
