#include "BenchWindows.h"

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

} // namespace BenchWindows
