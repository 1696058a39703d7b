#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

// Top-level windows as the window manager publishes them (EWMH, ICCCM).
namespace EwmhWindows {

struct WindowInfo {
    xcb_window_t window = XCB_WINDOW_NONE;
    // 0 when the window does not name its process.
    qint64 pid = 0;
    // The two parts of WM_CLASS.
    QString instance;
    QString windowClass;
};

// The window manager's active window; XCB_WINDOW_NONE when none is active or it is not known.
xcb_window_t activeWindow();
// Absent when the window no longer exists.
std::optional<WindowInfo> info(xcb_window_t window);
// The managed top-level windows.
QList<xcb_window_t> clientList();
// The managed top-level windows that name their process, with it, in the window manager's order.
QList<std::pair<xcb_window_t, qint64>> clientProcesses();
// Asks the window manager to activate the window, as a pager would (source indication 2), at
// the latest server time seen. True when the request was sent.
bool requestActivation(xcb_window_t window);
// Puts the window on every desktop: the property for a window not mapped yet, and the request the
// window manager follows for a mapped one.
void showOnAllDesktops(xcb_window_t window);
// Makes the window transient for `parent` (ICCCM WM_TRANSIENT_FOR), which window managers follow
// also for a mapped window; XCB_WINDOW_NONE: for none.
void setTransientFor(xcb_window_t window, xcb_window_t parent);
// The window's client leader (WM_CLIENT_LEADER); XCB_WINDOW_NONE when it names none.
xcb_window_t clientLeader(xcb_window_t window);

} // namespace EwmhWindows
