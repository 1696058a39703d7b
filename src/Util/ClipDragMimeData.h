#pragma once

#include <QMimeData>
#include <QString>
#include <memory>

class FileAccessLease;

// The data of one dragged clip. It holds the access to a file clip's file for as long as the drag
// keeps it, and ends that access when it is destroyed.
class ClipDragMimeData : public QMimeData {
    Q_OBJECT
public:
    using QMimeData::QMimeData;
    ~ClipDragMimeData() override;

    QString suggestedName() const { return m_suggestedName; }
    void setSuggestedName(const QString& name) { m_suggestedName = name; }

    const std::shared_ptr<FileAccessLease>& lease() const { return m_lease; }
    void attachLease(std::shared_ptr<FileAccessLease> lease) { m_lease = std::move(lease); }

private:
    QString m_suggestedName;
    std::shared_ptr<FileAccessLease> m_lease;
};
