#pragma once

#include "Models/ClipItem.h"
#include "UI/Preview/ClipPreviewFileList.h"
#include "UI/Strip/ClipCardPreviewLoader.h"
#include "Util/FileAccessStatus.h"

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ClipboardStore;

// What the preview window shows of one clip. The clip is the one given when the preview opened;
// its recognised text and text-recognition state, and the access state of its files, are read again
// whenever the store or the file access changes. Main thread only.
class ClipPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the preview window's controller")
    // "text" (text, rich text, link), "image", "file" or "color".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The rich text's markup once it has been read (ClipStyledText); empty for other clips and until then.
    Q_PROPERTY(QString styledText READ styledText NOTIFY changed)
    // The picture of an image clip, once it is known to load; empty while it loads and when it cannot.
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY changed)
    Q_PROPERTY(bool imageLoading READ imageLoading NOTIFY changed)
    // "text" (recognised text, possibly empty), "processing" or "none".
    Q_PROPERTY(QString recognition READ recognition NOTIFY changed)
    Q_PROPERTY(QString recognizedText READ recognizedText NOTIFY changed)
    // Every file address of a file clip, in stored order: "entry", "path" and "note" (empty when the
    // file is accessible); no rows for other clips.
    Q_PROPERTY(ClipPreviewFileList* files READ files CONSTANT)
    Q_PROPERTY(QColor swatch READ swatch NOTIFY changed)
    Q_PROPERTY(QString colorLabel READ colorLabel NOTIFY changed)
public:
    struct Hooks {
        std::function<void(const ClipItem&)> copyImageText;
        std::function<void(const ClipItem&, const QString& fileURLString)> restoreFileAccess;
        std::function<FileAccessStatus(const QString& fileURLString)> fileStatus;
    };

    ClipPreviewModel(ClipboardStore& store, Hooks hooks, QObject* parent = nullptr);

    const std::optional<ClipItem>& item() const { return m_item; }
    void setItem(const ClipItem& item);

    QString body() const;
    QString symbol() const;
    QColor accent() const;
    QString title() const;
    QString typeLabel() const;
    QString text() const;
    QString styledText() const { return m_styledText; }
    QUrl imageSource() const;
    bool imageLoading() const;
    QString recognition() const;
    QString recognizedText() const;
    ClipPreviewFileList* files() { return &m_files; }
    QColor swatch() const;
    QString colorLabel() const;

    Q_INVOKABLE void copyImageText();
    Q_INVOKABLE void restoreFileAccess(const QString& fileURLString);

    // The window's title for a clip: "Preview — " and its display title.
    static QString windowTitle(const ClipItem& item);
    // A stored file address as a path: the address read as a URL, else the text as stored.
    static QString filePath(const QString& fileURLString);

Q_SIGNALS:
    void changed();

private:
    // The store's copy of the clip when it still holds it, else the clip as previewed.
    ClipItem current() const;

    ClipboardStore& store;
    Hooks hooks;
    std::optional<ClipItem> m_item;
    ClipPreviewFileList m_files;
    ClipCardPreviewLoader picture;
    QString m_styledText;
    quint64 styledRuns = 0;
};
