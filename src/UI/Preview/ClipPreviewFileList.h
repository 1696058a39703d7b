#pragma once

#include "Util/FileAccessStatus.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// Every file address of the previewed clip, one row each in stored order. A list view makes its rows
// as they scroll into view, and a row's path and access note are worked out only when it asks for
// them, so a clip of 100,000 files opens as quickly as one of three. Main thread only.
class ClipPreviewFileList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the preview model")
public:
    enum Role { entryRole = Qt::UserRole + 1, pathRole, noteRole };

    using StatusLookup = std::function<FileAccessStatus(const QString& fileURLString)>;

    explicit ClipPreviewFileList(StatusLookup status, QObject* parent = nullptr);

    void setEntries(const QStringList& entries);
    // File access changed: the rows shown look their status up again.
    void refreshStatuses();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    StatusLookup status;
    QStringList entries;
};
