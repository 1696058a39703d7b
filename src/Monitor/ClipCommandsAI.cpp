// Ask AI: from the chosen clips to the materials of a conversation.
#include "Monitor/ClipCommands.h"

#include "Language/Localization.h"
#include "Platform/FileBookmarks.h"
#include "Platform/LocalFiles.h"
#include "Platform/UnwaitedPool.h"
#include "Store/ClipPreviewProvider.h"
#include "Store/ClipboardStore.h"
#include "Util/PlainTextAlert.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QtConcurrent>
#include <variant>

void ClipCommands::openAIDraft(const QList<ClipItem>& items) {
    // Image files of file clips may need the user to point at them again before they can be read.
    for (const ClipItem& item : items) {
        if (item.type == ClipType::file && ClipPreviewProvider::imageFileURL(item) && !ensureFileAccess(item)) {
            return;
        }
    }
    QList<PendingImage> pending;
    for (const ClipItem& item : items) {
        const std::optional<QString> path = imageFilePath(item);
        if (!path || !hooks.beginFileAccess) {
            continue;
        }
        const FileAccessStore::LeaseResult access =
            hooks.beginFileAccess({QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded)});
        if (access.lease && !access.lease->urls().isEmpty()) {
            pending.append({item.id, access.lease});
        } else if (access.lease) {
            access.lease->end();
        }
    }
    if (pending.isEmpty()) {
        finishAIDraft(items, {});
        return;
    }
    // Runs until the reading starts and returns; the draft is finished on a later turn.
    readImagesAndFinish(QPointer<ClipCommands>(this), items, std::move(pending));
}

QCoro::Task<> ClipCommands::readImagesAndFinish(QPointer<ClipCommands> self, QList<ClipItem> items,
                                                QList<PendingImage> pending) {
    QList<QPair<QUuid, QString>> files;
    for (const PendingImage& image : std::as_const(pending)) {
        // By the address's bytes: Qt's own decoding turns some names into others.
        files.append({image.clipID, FileBookmarks::localPath(image.lease->urls().first()).value_or(QString())});
    }
    // A read can stall for good (a pipe, a stalled mount); quit must not wait for it.
    QFuture<QHash<QUuid, QByteArray>> future =
        QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Image file reads")), [files] {
            QHash<QUuid, QByteArray> images;
            for (const auto& [clipID, path] : files) {
                if (const std::optional<QByteArray> bytes = readImageFile(path)) {
                    images.insert(clipID, *bytes);
                }
            }
            return images;
        });
    co_await QFuture<void>(future);
    for (const PendingImage& image : std::as_const(pending)) {
        image.lease->end();
    }
    if (self) {
        self->finishAIDraft(items, future.resultCount() > 0 ? future.result() : QHash<QUuid, QByteArray>{});
    }
}

void ClipCommands::finishAIDraft(const QList<ClipItem>& items, const QHash<QUuid, QByteArray>& images) {
    const ConversationDraft::CaptureResult captured =
        ConversationDraft::capture(items, [&images](const ClipItem& item) -> std::optional<QByteArray> {
            const auto found = images.constFind(item.id);
            return found == images.cend() ? std::nullopt : std::optional(*found);
        });
    if (const auto* error = std::get_if<ConversationDraft::MaterialError>(&captured)) {
        const QString message = localized(QStringLiteral("Materials Not Ready"));
        const QString informative = error->localizedDescription();
        runClearingSuppression([&] {
            if (hooks.showAlert) {
                hooks.showAlert(message, informative);
                return;
            }
            QMessageBox box;
            box.setWindowTitle(QStringLiteral("Quillfen"));
            box.setIcon(QMessageBox::Warning);
            PlainTextAlert::setTexts(box, message, informative);
            box.addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
            box.exec();
        });
        return;
    }
    if (hooks.openConversation) {
        hooks.openConversation(std::get<ConversationDraft>(captured));
    }
}

std::optional<QString> ClipCommands::imageFilePath(const ClipItem& item) const {
    if (item.type == ClipType::image) {
        // Only a bare name inside the images folder: a stored name must not lead elsewhere.
        if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
            return std::nullopt;
        }
        return QDir(services.store->imagesDir()).filePath(*item.imageFileName);
    }
    const std::optional<QUrl> url = ClipPreviewProvider::imageFileURL(item);
    return url ? FileBookmarks::localPath(*url) : std::nullopt;
}

std::optional<QByteArray> ClipCommands::readImageFile(const QString& path) {
    // A pipe or a device named like a picture would hold the reading thread for good.
    std::optional<QByteArray> bytes = LocalFiles::readRegularFile(path).data;
    if (!bytes || QImage::fromData(*bytes).isNull()) {
        return std::nullopt;
    }
    return bytes;
}
