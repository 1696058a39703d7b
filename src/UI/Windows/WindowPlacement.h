#pragma once

#include <QObject>
#include <QRect>
#include <QtQml/qqmlregistration.h>

class QWindow;

// For QML: where on the screen a window may lie.
class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The work area (the screen less the desktop's panels) of the screen that shows `window`, else
    // of the primary screen; empty without a screen.
    Q_INVOKABLE static QRect availableArea(QWindow* window);
    // The top of a window `height` high that would like to stand at `wanted`, moved so that it and
    // `margin` above and below it (room for the window manager's frame) stay inside `area`; the top
    // edge wins when it cannot fit.
    Q_INVOKABLE static int topInside(int wanted, int height, const QRect& area, int margin);
};
