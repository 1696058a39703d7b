/*
 * Builds the logo as one path and fills it in a single colour; paint() recomputes the path from
 * the item's current bounds, so no geometry is kept that a resize could make stale.
 */
#include "UI/Theme/QuillfenCut.h"

#include <QPainter>

QuillfenCut::QuillfenCut(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QPainterPath QuillfenCut::path(const QRectF& rect) {
    const qreal sx = rect.width() / 24.0;
    const qreal sy = rect.height() / 24.0;
    const auto p = [&](qreal x, qreal y) { return QPointF(x * sx + rect.x(), y * sy + rect.y()); };

    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);

    path.moveTo(p(3, 7));
    path.cubicTo(p(3, 4.24), p(5.24, 2), p(8, 2));
    path.lineTo(p(14.5, 2));
    path.cubicTo(p(18.09, 2), p(21, 4.91), p(21, 8.5));
    path.lineTo(p(21, 10));
    path.cubicTo(p(21, 13.04), p(18.54, 15.5), p(15.5, 15.5));
    path.lineTo(p(8, 15.5));
    path.lineTo(p(8, 19.5));
    path.cubicTo(p(8, 20.88), p(6.88, 22), p(5.5, 22));
    path.cubicTo(p(4.12, 22), p(3, 20.88), p(3, 19.5));
    path.closeSubpath();

    // The hole lies within the outer form, so the even-odd rule counts its points twice and leaves
    // them unfilled.
    path.moveTo(p(8, 7));
    path.lineTo(p(14.2, 7));
    path.cubicTo(p(15.19, 7), p(16, 7.81), p(16, 8.8));
    path.cubicTo(p(16, 10.29), p(15.19, 11.5), p(14.2, 11.5));
    path.lineTo(p(9.5, 11.5));
    path.cubicTo(p(8.8, 11.5), p(8.3, 11.8), p(8, 12));
    path.closeSubpath();

    // The dot lies outside the outer form and so stays filled; it becomes an ellipse when the
    // rectangle is not square.
    path.addEllipse(QRectF(p(17.4, 18.4), p(17.4 + 3.2, 18.4 + 3.2)));
    return path;
}

void QuillfenCut::setColor(const QColor& value) {
    // Assigning an equal colour causes neither a signal nor a repaint.
    if (value == m_color) {
        return;
    }
    m_color = value;
    Q_EMIT colorChanged();
    update();
}

void QuillfenCut::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(boundingRect()), m_color);
}
