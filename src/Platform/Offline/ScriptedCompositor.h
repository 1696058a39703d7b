#pragma once

#include "Platform/Compositor.h"

// A compositing manager that tests start and stop. Offscreen rendering keeps transparency, so it
// starts out running.
class ScriptedCompositor : public Compositor {
    Q_OBJECT
public:
    explicit ScriptedCompositor(bool initial = true, QObject* parent = nullptr) : Compositor(parent), active(initial) {}

    bool isActive() const override { return active; }

    void setActive(bool value) {
        if (value == active) {
            return;
        }
        active = value;
        Q_EMIT activeChanged();
    }

private:
    bool active;
};
