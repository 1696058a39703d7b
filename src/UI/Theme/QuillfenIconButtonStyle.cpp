/*
 * Chooses a button's surface in two steps: fill() turns the button's state into a kind of surface,
 * and fillColor() looks up that kind's theme colour for light or dark.
 */
#include "UI/Theme/QuillfenIconButtonStyle.h"

#include "UI/Theme/Theme.h"

#include <QJSEngine>

QuillfenIconButtonStyle::Fill QuillfenIconButtonStyle::fill(bool hovered, bool pressed, bool bordered) {
    if (hovered || pressed) {
        return Fill::hover;
    }
    return bordered ? Fill::body : Fill::clear;
}

QColor QuillfenIconButtonStyle::fillColor(bool hovered, bool pressed, bool bordered, bool dark) {
    switch (fill(hovered, pressed, bordered)) {
    case Fill::hover:
        return Theme::hoverSurfaceNS.resolved(dark);
    case Fill::body:
        return Theme::cardBodyNS.resolved(dark);
    case Fill::clear:
        break;
    }
    return QColor(Qt::transparent);
}

QuillfenIconButtonStyle* QuillfenIconButtonStyle::create(QQmlEngine*, QJSEngine*) {
    static QuillfenIconButtonStyle* instance = new QuillfenIconButtonStyle;
    // The static pointer outlives any one QML engine, so an engine must not take ownership and
    // delete the object behind it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
