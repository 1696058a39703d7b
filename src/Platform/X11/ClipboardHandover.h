#pragma once

#include <chrono>

// What this program put on the clipboard stays pasteable after it ends only when the desktop's
// clipboard manager has saved it (ICCCM SAVE_TARGETS). Qt asks for that while it tears down and
// waits up to five seconds for a manager that does not answer; this asks at quit instead, waits at
// most `limit` while the event loop serves the manager's reads, and then gives up the selections
// this program owns, so the teardown has nothing left to wait for. Does nothing off X11.
namespace ClipboardHandover {

void run(std::chrono::milliseconds limit);

} // namespace ClipboardHandover
