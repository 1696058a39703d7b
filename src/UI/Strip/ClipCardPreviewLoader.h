#pragma once

#include "Models/ClipItem.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Loads what a clip card shows of its clip's files and images: the preview of an image clip or
// image file, and the icon and access status of a file clip's first file. It runs again for another
// clip, a changed clip and raised file access; a result of an older run is dropped. An image file
// whose preview cannot be made falls back to the file layout. Main thread; decoding runs elsewhere.
class ClipCardPreviewLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clipID READ clipID WRITE setClipID NOTIFY clipIDChanged)
    Q_PROPERTY(int itemRevision READ itemRevision WRITE setItemRevision NOTIFY itemRevisionChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY changed)
    Q_PROPERTY(bool previewFailed READ previewFailed NOTIFY changed)
    Q_PROPERTY(bool fileMissing READ fileMissing NOTIFY changed)
    Q_PROPERTY(QUrl fileIconSource READ fileIconSource NOTIFY changed)
    Q_PROPERTY(QUrl sourceIconSource READ sourceIconSource NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit ClipCardPreviewLoader(QObject* parent = nullptr);

    QString clipID() const { return m_clipID; }
    void setClipID(const QString& id);
    // Raised by the strip when the clip's content changed under the same identifier.
    int itemRevision() const { return m_itemRevision; }
    void setItemRevision(int revision);

    // Empty while there is no picture: the card shows its placeholder.
    QUrl imageSource() const { return m_imageSource; }
    bool previewFailed() const { return m_previewFailed; }
    bool fileMissing() const { return m_fileMissing; }
    // Empty while neither the file information nor a cached icon is known.
    QUrl fileIconSource() const { return m_fileIconSource; }
    QUrl sourceIconSource() const { return m_sourceIconSource; }
    // A run is waiting for a picture or file information.
    bool loading() const { return m_loading; }

    // Starts a new run for the current clip.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void clipIDChanged();
    void itemRevisionChanged();
    void changed();

private:
    void loadFileInfo(const ClipItem& item, quint64 run);
    // False when nothing changed.
    bool publish(const QUrl& image, bool failed, bool missing, const QUrl& fileIcon, bool loading);

    QString m_clipID;
    int m_itemRevision = 0;
    QUrl m_imageSource;
    bool m_previewFailed = false;
    bool m_fileMissing = false;
    QUrl m_fileIconSource;
    QUrl m_sourceIconSource;
    bool m_loading = false;
    quint64 runs = 0;
};
