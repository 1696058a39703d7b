#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A material's image fitted into the item with its aspect ratio kept, or, with `appIcon` set, the
// icon of the application named by `bundleID` (the generic one when there is none). The image is
// decoded on a worker, no larger than the item shows it, and drawn when it is ready.
class MaterialPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray imageData READ imageData WRITE setImageData NOTIFY pictureChanged)
    Q_PROPERTY(bool appIcon READ appIcon WRITE setAppIcon NOTIFY pictureChanged)
    Q_PROPERTY(QString bundleID READ bundleID WRITE setBundleID NOTIFY pictureChanged)
    // Whether there is something to draw: the bytes' header names an image that is still being
    // decoded or decoded, or an icon was asked for.
    Q_PROPERTY(bool valid READ isValid NOTIFY pictureChanged)
    // The size of the decoded picture; empty until the worker has delivered it.
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureChanged)
public:
    explicit MaterialPicture(QQuickItem* parent = nullptr);

    QByteArray imageData() const { return m_imageData; }
    void setImageData(const QByteArray& data);
    bool appIcon() const { return m_appIcon; }
    void setAppIcon(bool appIcon);
    QString bundleID() const { return m_bundleID; }
    void setBundleID(const QString& bundleID);
    bool isValid() const { return m_appIcon || decoding || !decoded.isNull(); }
    QSize pictureSize() const { return decoded.size(); }

    void paint(QPainter* painter) override;

    // The bytes decoded with the longer side at most maxSide (the whole picture when maxSide is
    // not positive); a null image when they do not decode. Any thread.
    static QImage decode(const QByteArray& data, int maxSide);

Q_SIGNALS:
    void pictureChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void changed();
    int shownSide() const;
    void startDecode();

    QByteArray m_imageData;
    bool m_appIcon = false;
    QString m_bundleID;
    QImage decoded;
    // The full size the header states, and the longest side the running or last decode allowed.
    QSize sourceSize;
    int decodedSide = 0;
    bool decoding = false;
    // Advances with every decode started; a result of an older one is dropped.
    quint64 generation = 0;
};
