#pragma once

#include <benchmark/benchmark.h>
#include <functional>

class QQuickWindow;

namespace BenchWindows {

// Waits for the window's next frame; false when none came within five seconds.
bool waitForFrame(QQuickWindow* window);

// Seconds from the change to the window's next frame, which is asked for since a change that
// alters nothing on screen still costs its frame; negative when no frame came.
double secondsToFrame(QQuickWindow* window, const std::function<void()>& change);

// What a change costs the interface thread up to the frame that shows it: processor time (waiting
// for the frame is not counted; work the change queued for the event loop is), that of the change
// itself, and the time on the clock. drawn is false when no frame came.
struct FrameCost {
    bool drawn = false;
    double cpuSeconds = 0;
    double changeCpuSeconds = 0;
    double wallMilliseconds = 0;
};
FrameCost costToNextFrame(QQuickWindow* window, const std::function<void()>& change);

// The iterations of a run timed by their frame costs, and the worst of them.
struct FrameCosts {
    double worstCpuSeconds = 0;
    double worstWallMilliseconds = 0;
    // Takes one iteration's cost as its time; false, with the run skipped, when no frame came.
    bool record(benchmark::State& state, const FrameCost& cost);
};

} // namespace BenchWindows
