#include "Util/FileAccessPrompt.h"

#include "Language/Localization.h"
#include "Platform/FileBookmarks.h"
#include "Util/FileAccessPresentationState.h"
#include "Util/FileAccessPromptDialogs.h"
#include "Util/FileAccessStore.h"

#include <QFileInfo>

namespace FileAccessPrompt {
namespace {

std::shared_ptr<FileAccessPrompter>& current() {
    static std::shared_ptr<FileAccessPrompter> shared;
    return shared;
}

// Longer than reading the largest file-access.json takes; past it the files are checked as they are named.
constexpr std::chrono::seconds loadWait{10};

QString title() {
    return localized(QStringLiteral("File Access Needed"));
}

void show(const FileAccessError& error, FileAccessPrompter& prompter) {
    prompter.runAlert({title(), error.description(), {localized(QStringLiteral("OK"))}});
}

} // namespace

FileAccessPrompter& prompter() {
    if (!current()) {
        current() = std::make_shared<FileAccessPromptDialogs>();
    }
    return *current();
}

void setPrompter(std::shared_ptr<FileAccessPrompter> replacement) {
    current() = std::move(replacement);
}

bool ensure(const ClipItem& item) {
    return ensure(item, FileAccessStore::shared(), prompter());
}

bool reselect(const QString& fileURLString) {
    return reselect(fileURLString, FileAccessStore::shared(), prompter());
}

bool ensure(const ClipItem& item, FileAccessStore& store, FileAccessPrompter& prompter) {
    if (item.type != ClipType::file) {
        return true;
    }
    // The wait runs the event loop, which may change whatever the item belongs to.
    const QStringList files = item.fileURLs;
    // Just after the start a large file-access.json may still be read: the saved access it holds decides.
    store.waitUntilLoaded(loadWait);
    for (const QString& string : FileAccessStore::checkedPart(files)) {
        if (store.status(string) == FileAccessStatus::accessible) {
            continue;
        }
        const int answer = prompter.runAlert(
            {title(),
             localized(QStringLiteral("Choose the original file or folder to use this history item. If it moved or "
                                      "was deleted, copy its new location again.")),
             {localized(QStringLiteral("Select File Again")), localized(QStringLiteral("Cancel"))}});
        if (answer != 0 || !reselect(string, store, prompter)) {
            return false;
        }
    }
    // The files past the checked part are only named: their addresses are read where the clip is used, off the
    // interface thread for a paste, not all again here.
    const FileAccessStore::LeaseResult result = store.beginAccess(FileAccessStore::checkedPart(files));
    if (result.lease) {
        result.lease->end();
        return true;
    }
    show(result.error.value_or(FileAccessError::invalidURL()), prompter);
    return false;
}

bool reselect(const QString& fileURLString, FileAccessStore& store, FileAccessPrompter& prompter) {
    // What the user chooses is saved over the access read from the file.
    store.waitUntilLoaded(loadWait);
    const QUrl url(fileURLString);
    const std::optional<QString> path = FileBookmarks::localPath(url);
    if (!url.isValid() || !path) {
        show(FileAccessError::invalidURL(), prompter);
        return false;
    }
    const QFileInfo info(*path);
    const QString name = info.fileName();
    FileAccessPrompter::OpenPanel panel;
    panel.title = localized(QStringLiteral("Select File Again"));
    panel.message = localized(QStringLiteral("Choose %@ to restore access.")).replace(QStringLiteral("%@"), name);
    panel.prompt = localized(QStringLiteral("Allow Access"));
    panel.directory = info.path();
    panel.nameFieldValue = name;
    const std::optional<QUrl> chosen = prompter.runOpenPanel(panel);
    if (!chosen) {
        return false;
    }
    if (const std::optional<FileAccessError> error = store.restoreAccess(url, *chosen)) {
        show(*error, prompter);
        return false;
    }
    FileAccessPresentationState::shared().refresh();
    return true;
}

} // namespace FileAccessPrompt
