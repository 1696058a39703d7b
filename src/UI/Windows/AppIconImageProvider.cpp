/*
 * Serves application icons to QML by percent-decoding the identifier, looking up the icon and
 * returning a pixmap, which is transparent when none is found.
 */
#include "UI/Windows/AppIconImageProvider.h"

#include "Util/AppIconProvider.h"

#include <QUrl>

AppIconImageProvider::AppIconImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap AppIconImageProvider::requestPixmap(const QString& id, QSize* size, const QSize& requested) {
    // A request without a valid size gets 28 by 28.
    const QSize wanted = requested.isValid() ? requested : QSize(28, 28);
    QPixmap pixmap = AppIconProvider::icon(QUrl::fromPercentEncoding(id.toUtf8())).pixmap(wanted);
    // Without even a generic icon the place stays empty rather than failing.
    if (pixmap.isNull()) {
        pixmap = QPixmap(wanted);
        pixmap.fill(Qt::transparent);
    }
    // Reports the delivered size, since an icon's pixmap can be smaller than requested.
    if (size) {
        *size = pixmap.size();
    }
    return pixmap;
}
