#pragma once

#include <QQuickImageProvider>

// Application icons by identifier for QML: image://appicon/<percent-encoded desktop-file id>.
class AppIconImageProvider : public QQuickImageProvider {
public:
    AppIconImageProvider();
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override;
};
