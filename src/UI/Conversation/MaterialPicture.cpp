#include "UI/Conversation/MaterialPicture.h"

#include "Util/AppIconProvider.h"

#include <QPainter>

MaterialPicture::MaterialPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void MaterialPicture::setImageData(const QByteArray& data) {
    if (m_imageData == data) {
        return;
    }
    m_imageData = data;
    decoded = QImage::fromData(data);
    changed();
}

void MaterialPicture::setAppIcon(bool appIcon) {
    if (m_appIcon != appIcon) {
        m_appIcon = appIcon;
        changed();
    }
}

void MaterialPicture::setBundleID(const QString& bundleID) {
    if (m_bundleID != bundleID) {
        m_bundleID = bundleID;
        changed();
    }
}

void MaterialPicture::changed() {
    Q_EMIT pictureChanged();
    update();
}

void MaterialPicture::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_appIcon) {
        const QString trimmed = m_bundleID.trimmed();
        const QIcon icon = AppIconProvider::icon(trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
        icon.paint(painter, bounds.toAlignedRect());
        return;
    }
    if (decoded.isNull()) {
        return;
    }
    QSizeF size = decoded.size();
    size.scale(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(bounds.center());
    painter->drawImage(target, decoded);
}
