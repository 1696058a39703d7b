#include "BenchWindows.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

namespace BenchWindows {

bool waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

double secondsToFrame(QQuickWindow* window, const std::function<void()>& change) {
    QElapsedTimer timer;
    timer.start();
    change();
    window->requestUpdate();
    if (!waitForFrame(window)) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace BenchWindows
