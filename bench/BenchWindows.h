#pragma once

class QQuickWindow;

namespace BenchWindows {

// Waits for the window's next frame; false when none came within five seconds.
bool waitForFrame(QQuickWindow* window);

} // namespace BenchWindows
