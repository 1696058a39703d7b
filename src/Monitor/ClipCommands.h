#pragma once

#include "AI/ConversationDraft.h"
#include "Models/ClipItem.h"
#include "Util/FileAccessStore.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class ClipboardStore;
class QAction;
class QMenu;
class FileShareSession;
class QWindow;
class Settings;
class SharePicker;

// The commands on clips that do not paste them: ask AI, edit, preview and step through the
// preview, share, restore access to a file clip's file, delete with a confirmation for several
// clips, and clear the history or delete a pinboard once the user confirmed. The windows they open belong to the
// application controller and reach it through the hooks. Main thread only.
class ClipCommands : public QObject {
    Q_OBJECT
public:
    // The texts of the confirmation asked before clips are deleted (several, the history, a pinboard).
    struct DeleteConfirmation {
        QString message;
        QString informativeText;
        QString confirmTitle;
        QString cancelTitle;

        bool operator==(const DeleteConfirmation&) const = default;
    };

    struct TextEdit {
        QString text;
        std::optional<QByteArray> richTextData;
        // The formatted text as HTML, for a clip that came as HTML.
        std::optional<QByteArray> htmlData;
    };

    // Where the share picker appears: the centre of bounds, in the window's coordinates.
    struct ShareAnchor {
        QWindow* window = nullptr;
        QRectF bounds;
    };

    // All required.
    struct Services {
        ClipboardStore* store = nullptr;
        const Settings* settings = nullptr;
    };

    // What the commands need of the application controller and its windows. An unset hook does
    // nothing and answers false or none, except where said otherwise.
    struct Hooks {
        // manualAutoHideSuppression alone (not the help overlay): the value a modal step restores.
        std::function<bool()> isAutoHideSuppressed;
        std::function<void(bool)> setManualAutoHideSuppression;
        // Brings this program to the front, ignoring other applications.
        std::function<void()> activateSelf;

        // Makes a file clip's files usable again when needed (modal); unset: always usable.
        std::function<bool(const ClipItem&)> ensureFileAccess;
        std::function<FileAccessStore::LeaseResult(const QStringList&)> beginFileAccess;
        // The open panel that asks the user for a file clip's file again (modal).
        std::function<bool(const QString& fileURLString)> reselectFile;

        // Opens the conversation window over the captured materials; unset: no window opens.
        std::function<void(const ConversationDraft&)> openConversation;
        // Tells the user the materials could not be captured (modal); unset: a message box.
        std::function<void(const QString& message, const QString& informativeText)> showAlert;
        // The paste commands and the paste queue, for the selection menu.
        std::function<bool(const QList<ClipItem>&)> canPasteItems;
        std::function<void(const QList<ClipItem>&)> pasteItems;
        std::function<void(const QList<ClipItem>&)> startPasteQueue;
        // Shows the menu at a global position and returns the chosen action; unset: QMenu::exec.
        std::function<QAction*(QMenu& menu, const QPoint& position)> runMenu;

        // The editors (modal): an edit, or none when cancelled.
        std::function<std::optional<TextEdit>(const ClipItem&, bool launchWritingTools)> editText;
        std::function<std::optional<QString>(const ClipItem&)> editColor;
        std::function<void(const ClipItem&)> showUnsupportedEditor;

        // The preview window and the clip it shows.
        std::function<void(const ClipItem&)> showPreview;
        std::function<std::optional<QUuid>()> previewedItemID;

        // The anchor of the share picker: the bar's window, else the key window, with the area on the
        // screen the picker was asked from (a card) in it, or the whole window when the area is empty;
        // none: no picker.
        std::function<std::optional<ShareAnchor>(const QRect& askedFrom)> shareAnchor;
        // Makes the picker over the items; unset: SharePicker::make.
        std::function<std::unique_ptr<SharePicker>(const QVariantList&)> makeSharePicker;

        // Asks whether to delete (modal); unset: a message box.
        std::function<bool(const DeleteConfirmation&)> confirmDelete;
    };

    ClipCommands(Services services, Hooks hooks, QObject* parent = nullptr);
    // Replaces how the question before deleting is asked.
    void setConfirmDelete(std::function<bool(const DeleteConfirmation&)> confirm) {
        hooks.confirmDelete = std::move(confirm);
    }
    ~ClipCommands() override;

    // A card's "Ask AI": the clips the card's action applies to become the selection.
    void askAI(const ClipItem& clicked);
    // Nothing in the browser section.
    void askAISelection();
    // Asks for access to the image files among the clips, reads their images off the main thread and
    // opens a conversation over the clips; returns at once. Materials that cannot be captured are
    // reported in an alert and open nothing.
    void openAIDraft(const QList<ClipItem>& items);
    // The image file an image clip or a file clip of one image stands for; none for other clips.
    std::optional<QString> imageFilePath(const ClipItem& item) const;
    // The file's bytes when they decode as an image; none otherwise. Blocks: not on the main thread.
    static std::optional<QByteArray> readImageFile(const QString& path);

    void editItem(const ClipItem& item, bool launchWritingTools);
    // Previews the visible clip `step` places from the previewed one and selects it alone; no
    // wrap-around.
    void movePreview(int step);

    // The picker stands by `askedFrom`, an area on the screen (the card it was chosen on).
    void showSharePicker(const ClipItem& item, const QRect& askedFrom = {});
    // What is shared: an image clip's image file, a file clip's files, any other clip's plain text.
    // Empty when there is nothing to share.
    QVariantList shareItems(const ClipItem& item, const std::optional<QList<QUrl>>& fileURLs) const;
    int openShareSessions() const { return int(shareSessions.size()); }

    // Asks the user for the given file, else for the first of the clip's files that cannot be
    // opened, else for its first file. File clips only.
    void restoreFileAccess(const ClipItem& item, const std::optional<QString>& value);

    // One clip goes at once; several only after the user confirmed.
    void deleteEffectiveSelection(bool permanently);
    // The menu of the selected clips, at a global position: paste, paste in sequence, Ask AI, clear.
    void showSelectionMenu(const QPoint& globalPosition);
    // A card's "Delete": the whole multi-selection when the card is in it, else the card's clip alone.
    void deleteSelection(const ClipItem& clicked);

    // Empties the history, keeping the pinboards, once the user confirmed; nothing can be undone.
    // An empty history is cleared without a question.
    void clearHistory();
    // Deletes the pinboard with its clips once the user confirmed; nothing can be undone.
    void deletePinboard(const QUuid& boardID);

    DeleteConfirmation deleteConfirmation(int count, bool permanently) const;
    DeleteConfirmation clearHistoryConfirmation(int count) const;
    DeleteConfirmation deletePinboardConfirmation(const QString& name, int count) const;
    // The desktop's modal message box, with the confirming button marked destructive.
    static bool askInMessageBox(const DeleteConfirmation& confirmation);

private:
    // An image file of an Ask AI request, held open while it is read.
    struct PendingImage {
        QUuid clipID;
        std::shared_ptr<FileAccessLease> lease;
    };

    static QCoro::Task<> readImagesAndFinish(QPointer<ClipCommands> self, QList<ClipItem> items,
                                             QList<PendingImage> pending);
    void finishAIDraft(const QList<ClipItem>& items, const QHash<QUuid, QByteArray>& images);
    // Asks with the bar held up, through the hook or the message box.
    bool confirm(const DeleteConfirmation& confirmation);
    bool runRestoringSuppression(const std::function<bool()>& step);
    void runClearingSuppression(const std::function<void()>& step);
    bool ensureFileAccess(const ClipItem& item);

    Services services;
    Hooks hooks;
    QHash<QUuid, FileShareSession*> shareSessions;
};
