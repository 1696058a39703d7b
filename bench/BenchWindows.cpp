/*
 * Measures what a change costs until its window draws, on the clock and in the calling thread's
 * processor time. Both timing functions run the change and then block in waitForFrame, whose
 * nested event loop also runs work the change queued. FrameCosts passes a drawn frame's processor
 * time on as the iteration time.
 */
#include "BenchWindows.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace BenchWindows {

bool waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    bool swapped = false;
    // With the loop as context, a signal from a render thread is queued to this thread, so the
    // flag is written only here.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// Requests no redraw itself, so a change that causes none can wait out the five seconds and return
// with drawn false.
FrameCost costToNextFrame(QQuickWindow* window, const std::function<void()>& change) {
    FrameCost cost;
    QElapsedTimer clock;
    clock.start();
    const double start = threadSeconds();
    change();
    cost.changeCpuSeconds = threadSeconds() - start;
    cost.drawn = waitForFrame(window);
    cost.cpuSeconds = threadSeconds() - start;
    cost.wallMilliseconds = double(clock.nsecsElapsed()) / 1e6;
    return cost;
}

bool FrameCosts::record(benchmark::State& state, const FrameCost& cost) {
    if (!cost.drawn) {
        state.SkipWithError("no frame");
        return false;
    }
    state.SetIterationTime(cost.cpuSeconds);
    worstCpuSeconds = std::max(worstCpuSeconds, cost.cpuSeconds);
    worstWallMilliseconds = std::max(worstWallMilliseconds, cost.wallMilliseconds);
    return true;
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
