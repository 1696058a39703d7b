#include "UI/Conversation/MaterialPicture.h"

#include "Platform/UnwaitedPool.h"
#include "Util/AppIconProvider.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QtConcurrent>
#include <cmath>

namespace {

// Before the item has a size, a decode is held to what a screen can show.
constexpr int unsizedSide = 2048;

// None when the header names no image format; the size is invalid when the format does not state it.
std::optional<QSize> headerSize(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return reader.canRead() ? std::optional(reader.size()) : std::nullopt;
}

} // namespace

MaterialPicture::MaterialPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QImage MaterialPicture::decode(const QByteArray& data, int maxSide) {
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (maxSide > 0 && full.isValid() && std::max(full.width(), full.height()) > maxSide) {
        // Formats that can decode scaled do so; the others are scaled after a whole decode.
        reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    return reader.read();
}

void MaterialPicture::setImageData(const QByteArray& data) {
    if (m_imageData == data) {
        return;
    }
    m_imageData = data;
    decoded = QImage();
    decodedSide = 0;
    // Reading the header costs the same whatever the picture's size.
    const std::optional<QSize> header = headerSize(data);
    sourceSize = header.value_or(QSize());
    decoding = false;
    ++generation;
    if (header && (!header->isValid() || !header->isEmpty())) {
        startDecode();
    }
    changed();
}

int MaterialPicture::shownSide() const {
    const qreal side = std::max(width(), height());
    if (side <= 0) {
        return unsizedSide;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return int(std::ceil(side * ratio));
}

void MaterialPicture::startDecode() {
    decoding = true;
    decodedSide = shownSide();
    const quint64 started = ++generation;
    // A quit does not wait for a decode of tens of megapixels.
    QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Conversation pictures")), [data = m_imageData,
                                                                                      side = decodedSide] {
        return decode(data, side);
    }).then(this, [this, started](const QImage& image) {
        if (started != generation) {
            return;
        }
        decoding = false;
        decoded = image;
        changed();
    });
}

void MaterialPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A picture decoded smaller than the item now shows it is decoded again, larger.
    if (decodedSide <= 0 ||
        (sourceSize.isValid() && std::max(sourceSize.width(), sourceSize.height()) <= decodedSide)) {
        return;
    }
    if (shownSide() > decodedSide) {
        startDecode();
    }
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
