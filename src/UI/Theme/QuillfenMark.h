#pragma once

#include <QImage>
#include <QLatin1StringView>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logo: the packaged artwork scaled to fit with its aspect ratio, or, when the artwork is
// missing or unreadable, the cut outline in the brand coral.
class QuillfenMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr QLatin1StringView artworkPath{":/resources/icons/QuillfenAppIcon.png"};

    explicit QuillfenMark(QQuickItem* parent = nullptr);

    // Read anew for each paint: the item keeps what it painted, and the artwork is many times the
    // size of a mark (a quarter of a megabyte held for good otherwise). None when the file is
    // missing or not an image.
    static std::optional<QImage> artwork();

    void paint(QPainter* painter) override;
};
