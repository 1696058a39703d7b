#pragma once

#include <functional>

class QQuickWindow;

namespace BenchWindows {

// Waits for the window's next frame; false when none came within five seconds.
bool waitForFrame(QQuickWindow* window);

// Seconds from the change to the window's next frame, which is asked for since a change that
// alters nothing on screen still costs its frame; negative when no frame came.
double secondsToFrame(QQuickWindow* window, const std::function<void()>& change);

} // namespace BenchWindows
