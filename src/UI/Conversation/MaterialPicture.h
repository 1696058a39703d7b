#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A material's image fitted into the item with its aspect ratio kept, or, with `appIcon` set, the
// icon of the application named by `bundleID` (the generic one when there is none).
class MaterialPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray imageData READ imageData WRITE setImageData NOTIFY pictureChanged)
    Q_PROPERTY(bool appIcon READ appIcon WRITE setAppIcon NOTIFY pictureChanged)
    Q_PROPERTY(QString bundleID READ bundleID WRITE setBundleID NOTIFY pictureChanged)
    // Whether there is something to draw: the bytes decode as an image, or an icon was asked for.
    Q_PROPERTY(bool valid READ isValid NOTIFY pictureChanged)
public:
    explicit MaterialPicture(QQuickItem* parent = nullptr);

    QByteArray imageData() const { return m_imageData; }
    void setImageData(const QByteArray& data);
    bool appIcon() const { return m_appIcon; }
    void setAppIcon(bool appIcon);
    QString bundleID() const { return m_bundleID; }
    void setBundleID(const QString& bundleID);
    bool isValid() const { return m_appIcon || !decoded.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pictureChanged();

private:
    void changed();

    QByteArray m_imageData;
    bool m_appIcon = false;
    QString m_bundleID;
    QImage decoded;
};
