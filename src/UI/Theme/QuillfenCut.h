#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The logo's outline, drawn on a 24 x 24 grid and stretched to the item: an outer form, a hole
// cut into it and a dot, filled by the even-odd rule.
class QuillfenCut : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit QuillfenCut(QQuickItem* parent = nullptr);

    // The outline mapped into `rect`: each design point scaled by width / 24 and height / 24, then
    // moved by the rectangle's origin. The path's fill rule is even-odd.
    static QPainterPath path(const QRectF& rect);

    QColor color() const { return m_color; }
    void setColor(const QColor& value);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color = Qt::black;
};
