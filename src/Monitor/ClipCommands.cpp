/*
 * Carries out the clip commands that need an editor, a menu or a picker: editing, stepping the
 * preview, sharing, asking for a file again and the selection menu. Clips come from the store and
 * windows are reached through hooks, each tested before it is called. Modal steps hold the bar up
 * through one of two helpers: one puts the earlier suppression back, the other ends with it off.
 * Sharing outlasts its call, so its session's callback lifts the suppression instead.
 */
#include "Monitor/ClipCommands.h"

#include "Util/AutoHideSuppression.h"

#include <QMenu>

#include "Language/Localization.h"
#include "Platform/SharePicker.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FileShareSession.h"

#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <algorithm>

ClipCommands::ClipCommands(Services services, Hooks hooks, QObject* parent)
    : QObject(parent), services(std::move(services)), hooks(std::move(hooks)) {}

// The sessions are made without a parent object, so those still in the hash are deleted here. One
// that has ended was already taken out by its callback.
ClipCommands::~ClipCommands() {
    // Each session ends its file lease with it.
    qDeleteAll(shareSessions);
}

// The list is taken once, before the selection changes, and goes on to the draft as it is: the
// clips asked about are the ones selected, in the store's order, which the id set does not keep.
void ClipCommands::askAI(const ClipItem& clicked) {
    const QList<ClipItem> items = services.store->contextItems(clicked);
    QSet<QUuid> ids;
    for (const ClipItem& clip : items) {
        ids.insert(clip.id);
    }
    services.store->replaceSelection(ids);
    openAIDraft(items);
}

void ClipCommands::askAISelection() {
    if (services.store->source().kind == BarSource::Kind::browser) {
        return;
    }
    openAIDraft(services.store->selectedVisibleItems());
}

// Holds the bar up from before the program comes to the front until the edit is stored and the
// preview refreshed. The editor hooks are modal, so the edit is there when they return. The last
// step sets the suppression to false, whatever it was before.
void ClipCommands::editItem(const ClipItem& item, bool launchWritingTools) {
    const auto suppress = [this](bool on) {
        if (hooks.setManualAutoHideSuppression) {
            hooks.setManualAutoHideSuppression(on);
        }
    };
    suppress(true);
    if (hooks.activateSelf) {
        hooks.activateSelf();
    }
    bool changed = false;
    switch (item.type) {
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        // An unset hook and a cancelled edit both give none: the store is not touched and the
        // preview stays as it is.
        if (const auto edit = hooks.editText ? hooks.editText(item, launchWritingTools) : std::nullopt) {
            changed = services.store->updateTextContent(edit->text, edit->richTextData, item, edit->htmlData);
        }
        break;
    case ClipType::color:
        if (const auto hex = hooks.editColor ? hooks.editColor(item) : std::nullopt) {
            changed = services.store->updateColorContent(*hex, item);
        }
        break;
    case ClipType::image:
    case ClipType::file:
        if (hooks.showUnsupportedEditor) {
            hooks.showUnsupportedEditor(item);
        }
        break;
    }
    if (changed) {
        // The item passed in still holds the content from before the edit, so the preview gets the
        // clip as the store has it now. When nothing is previewed the id is none, which equals no
        // clip's id, and no preview is opened.
        const std::optional<ClipItem> updated = services.store->item(item.id);
        const std::optional<QUuid> previewed = hooks.previewedItemID ? hooks.previewedItemID() : std::nullopt;
        if (updated && previewed == item.id && hooks.showPreview) {
            hooks.showPreview(*updated);
        }
    }
    suppress(false);
}

void ClipCommands::movePreview(int step) {
    const std::optional<QUuid> previewed = hooks.previewedItemID ? hooks.previewedItemID() : std::nullopt;
    if (!previewed) {
        return;
    }
    const VisibleClips visible = services.store->visibleClips();
    // The previewed clip may no longer be among the visible ones, for which there is no neighbour
    // to step to.
    const qsizetype found = visible.indexOf(*previewed);
    if (found < 0) {
        return;
    }
    // With 5 visible clips, a step of 1 from index 4 gives 5 and a step of -1 from index 0 gives
    // -1; both leave the preview and the selection alone.
    const qsizetype next = found + step;
    if (next < 0 || next >= visible.size()) {
        return;
    }
    const ClipItem& clip = visible.at(next);
    // Selected alone: the selection, its anchor and no multi-selection.
    services.store->replaceSelection({clip.id});
    if (hooks.showPreview) {
        hooks.showPreview(clip);
    }
}

void ClipCommands::showSharePicker(const ClipItem& item, const QRect& askedFrom) {
    if (!ensureFileAccess(item)) {
        return;
    }
    std::shared_ptr<FileAccessLease> lease;
    std::optional<QList<QUrl>> fileURLs;
    // A file clip is shared through the addresses its lease gives, not the strings stored in the
    // clip. The session takes the lease along, as the picker is still in use after this method
    // returns.
    if (item.type == ClipType::file) {
        const FileAccessStore::LeaseResult access =
            hooks.beginFileAccess ? hooks.beginFileAccess(item.fileURLs) : FileAccessStore::LeaseResult{};
        if (!access.lease) {
            return;
        }
        lease = access.lease;
        fileURLs = lease->urls();
    }
    const QVariantList items = shareItems(item, fileURLs);
    if (items.isEmpty()) {
        return;
    }
    // The last check that can call the share off. It comes before the bar is held up, so that no
    // early return leaves the suppression on.
    const std::optional<ShareAnchor> anchor = hooks.shareAnchor ? hooks.shareAnchor(askedFrom) : std::nullopt;
    if (!anchor || !anchor->window) {
        return;
    }
    // The desktop's picker is a menu that is still open when show() returns: the bar is held up
    // until the session ends, or the picker would close with the bar.
    if (hooks.setManualAutoHideSuppression) {
        hooks.setManualAutoHideSuppression(true);
    }
    // The callback is built before the session exists, so it finds the session by this id rather
    // than by pointer.
    const QUuid id = QUuid::createUuid();
    QPointer<ClipCommands> weak(this);
    auto* session = new FileShareSession(
        items, lease,
        [weak, id] {
            if (!weak) {
                return;
            }
            if (weak->hooks.setManualAutoHideSuppression) {
                weak->hooks.setManualAutoHideSuppression(false);
            }
            // The session is still inside its own callback: let it finish before it goes.
            if (FileShareSession* done = weak->shareSessions.take(id)) {
                done->deleteLater();
            }
        },
        hooks.makeSharePicker ? hooks.makeSharePicker(items) : nullptr);
    // Entered before show(), so that a session ending while it is being shown is already there for
    // its callback to take out.
    shareSessions.insert(id, session);
    session->show(anchor->window, anchor->bounds);
}

// An empty list tells showSharePicker to stop. It comes from an image without a readable file, a
// file clip passed no addresses, or another clip without plain text.
QVariantList ClipCommands::shareItems(const ClipItem& item, const std::optional<QList<QUrl>>& fileURLs) const {
    switch (item.type) {
    case ClipType::image: {
        if (!item.imageFileName) {
            return {};
        }
        // The desktop's services take files: the image goes as its own file, once it is known to load.
        const QString path = QDir(services.store->imagesDir()).filePath(*item.imageFileName);
        return QImageReader(path).canRead() ? QVariantList{QUrl::fromLocalFile(path)} : QVariantList{};
    }
    case ClipType::file: {
        QVariantList urls;
        for (const QUrl& url : fileURLs.value_or(QList<QUrl>{})) {
            urls.append(url);
        }
        return urls;
    }
    default:
        break;
    }
    const std::optional<QString> text = item.plainText();
    return text ? QVariantList{*text} : QVariantList{};
}

void ClipCommands::restoreFileAccess(const ClipItem& item, const std::optional<QString>& value) {
    if (item.type != ClipType::file) {
        return;
    }
    std::optional<QString> path = value;
    const QStringList checked = FileAccessStore::checkedPart(item.fileURLs);
    // Runs only when no file was given, and stops at the first that fails: if the first opens and
    // the second does not, the second is asked for and a third is not tried.
    for (qsizetype i = 0; !path && i < checked.size(); ++i) {
        const QString& entry = checked.at(i);
        const FileAccessStore::LeaseResult access =
            hooks.beginFileAccess ? hooks.beginFileAccess({entry}) : FileAccessStore::LeaseResult{};
        if (access.lease) {
            // The lease was only a test of whether the file opens, so it is given up at once.
            access.lease->end();
            continue;
        }
        // A missing lease alone does not settle it: an entry whose error still carries the status
        // accessible is passed over.
        if (access.error != FileAccessError::unavailable(FileAccessStatus::accessible)) {
            path = entry;
        }
    }
    if (!path && !item.fileURLs.isEmpty()) {
        path = item.fileURLs.first();
    }
    if (!path) {
        return;
    }
    runRestoringSuppression([&] { return hooks.reselectFile && hooks.reselectFile(*path); });
}

void ClipCommands::showSelectionMenu(const QPoint& globalPosition) {
    const QList<ClipItem> items = services.store->selectedVisibleItems();
    if (items.isEmpty()) {
        return;
    }
    QMenu menu(localized(QStringLiteral("Selected Clips")));
    QAction* header = menu.addAction(
        localized(QStringLiteral("Selected %d items")).replace(QStringLiteral("%d"), QString::number(items.size())));
    header->setEnabled(false);
    QAction* paste = menu.addAction(items.size() == 1 ? localized(QStringLiteral("Paste"))
                                                      : localized(QStringLiteral("Paste selected text")));
    // Stays greyed out when the hook is unset or refuses these clips.
    paste->setEnabled(hooks.canPasteItems && hooks.canPasteItems(items));
    QAction* sequence = menu.addAction(localized(QStringLiteral("Paste in Sequence")));
    menu.addSeparator();
    QAction* askAI = menu.addAction(localized(QStringLiteral("Ask AI")));
    menu.addSeparator();
    QAction* clear = menu.addAction(localized(QStringLiteral("Clear Selection")));

    // Stays null when the menu is closed without a choice, and then no branch below matches. The
    // chosen command runs after the suppression has been lifted, so it must hold the bar up itself
    // if it needs to.
    QAction* chosen = nullptr;
    runClearingSuppression(
        [&] { chosen = hooks.runMenu ? hooks.runMenu(menu, globalPosition) : menu.exec(globalPosition); });
    // The clips are the ones the menu was built for, whatever changed while it was open.
    if (chosen == paste && hooks.pasteItems) {
        hooks.pasteItems(items);
    } else if (chosen == sequence && hooks.startPasteQueue) {
        hooks.startPasteQueue(items);
    } else if (chosen == askAI) {
        openAIDraft(items);
    } else if (chosen == clear) {
        services.store->replaceSelection({});
    }
}

// For steps that can run while something else already holds the bar up: if it was suppressed
// before, it still is afterwards.
bool ClipCommands::runRestoringSuppression(const std::function<bool()>& step) {
    return AutoHideSuppression::during(hooks.isAutoHideSuppressed, hooks.setManualAutoHideSuppression, step);
}

// Ends with the suppression off even if it was on before, so it does not suit a step nested in a
// longer hold. The step must finish its modal work before it returns.
void ClipCommands::runClearingSuppression(const std::function<void()>& step) {
    if (hooks.setManualAutoHideSuppression) {
        hooks.setManualAutoHideSuppression(true);
    }
    step();
    if (hooks.setManualAutoHideSuppression) {
        hooks.setManualAutoHideSuppression(false);
    }
}

// True means go on: also for clips that are not files and when the hook is unset. On false,
// sharing and the AI draft stop.
bool ClipCommands::ensureFileAccess(const ClipItem& item) {
    if (item.type != ClipType::file || !hooks.ensureFileAccess) {
        return true;
    }
    return runRestoringSuppression([&] { return hooks.ensureFileAccess(item); });
}
