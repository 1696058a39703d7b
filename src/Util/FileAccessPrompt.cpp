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
    for (const QString& string : FileAccessStore::checkedPart(item.fileURLs)) {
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
    const FileAccessStore::LeaseResult result = store.beginAccess(item.fileURLs);
    if (result.lease) {
        result.lease->end();
        return true;
    }
    show(result.error.value_or(FileAccessError::invalidURL()), prompter);
    return false;
}

bool reselect(const QString& fileURLString, FileAccessStore& store, FileAccessPrompter& prompter) {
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
