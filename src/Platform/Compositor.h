#pragma once

#include <QObject>

// Whether a compositing manager runs. Only then do the transparent pixels of a window blend with
// what lies beneath; without one they show black, so rounded outer corners and soft shadows at a
// window's edge must not be drawn.
class Compositor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Compositor() override = default;

    virtual bool isActive() const = 0;

Q_SIGNALS:
    void activeChanged();
};
