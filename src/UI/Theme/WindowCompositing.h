#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Compositor;
class QColor;
class QWindow;
class QJSEngine;
class QQmlEngine;

// For QML, as `Compositing`: whether the desktop composites windows. Views with transparent
// window edges draw rounded outer corners and edge shadows only while it does.
class WindowCompositing : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Compositing)
    QML_SINGLETON
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
public:
    // Follows the platform's compositor (none: never active).
    explicit WindowCompositing(std::shared_ptr<Compositor> compositor, QObject* parent = nullptr);

    // Made on first use from the platform services in use.
    static WindowCompositing& shared();
    static WindowCompositing* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool isActive() const;
    // See Compositor::keepDrawingAtBottomEdge.
    void keepDrawingAtBottomEdge(QWindow& window, const QColor& fill);
    // Tests only: follows another compositor.
    void setCompositor(std::shared_ptr<Compositor> value);

Q_SIGNALS:
    void activeChanged();

private:
    std::shared_ptr<Compositor> compositor;
};
