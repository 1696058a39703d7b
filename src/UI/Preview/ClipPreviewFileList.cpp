/*
 * Presents a clip's stored file addresses as a flat, read-only list for a view. Only the address
 * strings are kept; data() derives the path and the access note at each request, so a change of
 * access needs no new rows, just a signal that the notes are out of date.
 */
#include "UI/Preview/ClipPreviewFileList.h"

#include "Language/Localization.h"
#include "UI/Preview/ClipPreviewModel.h"

#include <utility>

ClipPreviewFileList::ClipPreviewFileList(StatusLookup status, QObject* parent)
    : QAbstractListModel(parent), status(std::move(status)) {}

void ClipPreviewFileList::setEntries(const QStringList& value) {
    beginResetModel();
    entries = value;
    endResetModel();
}

void ClipPreviewFileList::refreshStatuses() {
    if (!entries.isEmpty()) {
        // Names the note role alone, since entry and path do not depend on access. The empty list
        // is skipped because it has no first or last row to name.
        Q_EMIT dataChanged(index(0), index(int(entries.size()) - 1), {noteRole});
    }
}

int ClipPreviewFileList::rowCount(const QModelIndex& parent) const {
    // Rows have no children; a valid parent is itself a row.
    return parent.isValid() ? 0 : int(entries.size());
}

QVariant ClipPreviewFileList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const QString& entry = entries.at(index.row());
    switch (role) {
    case entryRole:
        return entry;
    case pathRole:
        return ClipPreviewModel::filePath(entry);
    case noteRole:
        // With no lookup given, files count as accessible and get no note.
        switch (status ? status(entry) : FileAccessStatus::accessible) {
        case FileAccessStatus::requiresAuthorization:
            return localized(QStringLiteral("Choose the original file to restore access."));
        case FileAccessStatus::missing:
            return localized(QStringLiteral("The file is missing. Copy it again after locating it."));
        case FileAccessStatus::accessible:
            break;
        }
        return QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ClipPreviewFileList::roleNames() const {
    return {{entryRole, "entry"}, {pathRole, "path"}, {noteRole, "note"}};
}
