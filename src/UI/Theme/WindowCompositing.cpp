/*
 * Passes the platform compositor's state on to QML through one process-wide object. Each change of
 * compositor goes through setCompositor, which moves the signal connection along with the pointer;
 * without a compositor the state reads as inactive.
 */
#include "UI/Theme/WindowCompositing.h"

#include "Platform/Compositor.h"
#include "Platform/PlatformServices.h"

#include <QJSEngine>

WindowCompositing::WindowCompositing(std::shared_ptr<Compositor> compositor, QObject* parent) : QObject(parent) {
    setCompositor(std::move(compositor));
}

WindowCompositing& WindowCompositing::shared() {
    static WindowCompositing* instance = new WindowCompositing(Platform::services().compositor);
    return *instance;
}

WindowCompositing* WindowCompositing::create(QQmlEngine*, QJSEngine*) {
    WindowCompositing* instance = &shared();
    // Otherwise the QML engine could delete the object that shared() still hands out.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool WindowCompositing::isActive() const {
    return compositor && compositor->isActive();
}

void WindowCompositing::keepDrawingAtBottomEdge(QWindow& window, const QColor& fill) {
    if (compositor) {
        compositor->keepDrawingAtBottomEdge(window, fill);
    }
}

void WindowCompositing::setCompositor(std::shared_ptr<Compositor> value) {
    // Read before the swap, so that replacing an active compositor with none signals once, and
    // swapping two active ones not at all.
    const bool before = isActive();
    if (compositor) {
        disconnect(compositor.get(), nullptr, this, nullptr);
    }
    compositor = std::move(value);
    if (compositor) {
        connect(compositor.get(), &Compositor::activeChanged, this, &WindowCompositing::activeChanged);
    }
    if (isActive() != before) {
        Q_EMIT activeChanged();
    }
}
