#include "UI/Menus/ModalExemption.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

ModalExemption::ModalExemption(IsExempt isExempt, QObject* parent) : QObject(parent), isExempt(std::move(isExempt)) {
    QCoreApplication::instance()->installEventFilter(this);
}

ModalExemption::~ModalExemption() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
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
    if (event->type() == QEvent::WindowBlocked && isExempt && isExempt(watched)) {
        QWindow* window = windowOf(watched);
        QWindow* modal = QGuiApplication::modalWindow();
        if (window && modal && modal != window && window->isTopLevel()) {
            exempt = window;
            followed = modal;
            // Qt looks at the window again at once and unblocks it.
            window->setTransientParent(modal);
        }
    } else if (event->type() == QEvent::Hide && followed && watched == followed.data()) {
        // Qt has taken the hidden window off its modal windows by now; the next one, if any, is on top.
        followed = QGuiApplication::modalWindow();
        if (exempt && exempt != followed) {
            exempt->setTransientParent(followed);
        }
    }
    return QObject::eventFilter(watched, event);
}
