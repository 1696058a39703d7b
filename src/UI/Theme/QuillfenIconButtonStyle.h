#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The look of the square icon buttons: a rounded surface that takes the hover colour while the
// pointer is over the button or it is pressed, else the card body when bordered, else nothing.
class QuillfenIconButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Fill { hover, body, clear };

    static constexpr qreal disabledOpacity = 0.4;

    static Fill fill(bool hovered, bool pressed, bool bordered);
    // For QML: the fill colour in the given appearance (transparent when there is none).
    Q_INVOKABLE static QColor fillColor(bool hovered, bool pressed, bool bordered, bool dark);
    Q_INVOKABLE static qreal opacity(bool enabled) { return enabled ? 1.0 : disabledOpacity; }

    static QuillfenIconButtonStyle* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    QuillfenIconButtonStyle() = default;
};
