#include "UI/Theme/QuillfenMark.h"

#include "UI/Theme/QuillfenCut.h"
#include "UI/Theme/Theme.h"

#include <QImageReader>
#include <QPainter>

QuillfenMark::QuillfenMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

const std::optional<QImage>& QuillfenMark::artwork() {
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        QImageReader reader{QString(artworkPath)};
        QImage read = reader.read();
        if (read.isNull()) {
            return std::nullopt;
        }
        return read;
    }();
    return image;
}

void QuillfenMark::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const auto& image = artwork()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = image->size();
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(bounds.center());
        painter->drawImage(target, *image);
        return;
    }
    painter->fillPath(QuillfenCut::path(bounds), Theme::brandCoralColor);
}
