/*
 * Installs itself on the application object for its whole lifetime, so key and left mouse presses
 * reach the handler before their receivers; other events pass through.
 */
#include "UI/Bar/BarEventMonitor.h"

#include <QCoreApplication>
#include <QMouseEvent>

BarEventMonitor::BarEventMonitor(Handler handler, QObject* parent) : QObject(parent), handler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

BarEventMonitor::~BarEventMonitor() {
    // The application may already be gone when the monitor is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool BarEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool wanted =
        event->type() == QEvent::KeyPress ||
        (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
    if (wanted && handler && handler(watched, event)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}
