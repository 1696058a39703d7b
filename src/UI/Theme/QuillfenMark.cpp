/*
 * Paints the logo from the packaged image if it can be read, else from the outline that
 * QuillfenCut::path() builds.
 */
#include "UI/Theme/QuillfenMark.h"

#include "UI/Theme/QuillfenCut.h"
#include "UI/Theme/Theme.h"

#include <QImageReader>
#include <QPainter>

QuillfenMark::QuillfenMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

std::optional<QImage> QuillfenMark::artwork() {
    QImageReader reader{QString(artworkPath)};
    QImage read = reader.read();
    if (read.isNull()) {
        return std::nullopt;
    }
    return read;
}

void QuillfenMark::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const auto image = artwork()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the whole image and centres it: a 512 x 256 image in a 32 x 32 item is drawn 32 x
        // 16, starting at y = 8.
        QSizeF size = image->size();
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(bounds.center());
        painter->drawImage(target, *image);
        return;
    }
    // Unlike the artwork, the outline stretches to the bounds on both axes.
    painter->fillPath(QuillfenCut::path(bounds), Theme::brandCoralColor);
}
