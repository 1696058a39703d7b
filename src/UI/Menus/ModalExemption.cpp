#include "UI/Menus/ModalExemption.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

ModalExemption::ModalExemption(QObject* watched, QObject* parent) : QObject(parent) {
    if (watched) {
        watched->installEventFilter(this);
    }
}

QWindow* ModalExemption::windowOf(QObject* watched) {
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        return window;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget ? widget->windowHandle() : nullptr;
}

bool ModalExemption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) {
        QWindow* window = windowOf(watched);
        QWindow* modal = QGuiApplication::modalWindow();
        // Qt looks at the window again at once and unblocks it.
        if (window && modal && modal != window && window->isTopLevel()) {
            window->setTransientParent(modal);
        }
    }
    return QObject::eventFilter(watched, event);
}
