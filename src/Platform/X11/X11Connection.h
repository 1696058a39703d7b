#pragma once

#include <QByteArray>
#include <optional>
#include <xcb/xcb.h>

// The application's own X connection (Qt's), shared by the X11 services. Every function copes
// with running without one: on another platform, or before the application object exists.
namespace X11Connection {

// Absent unless the application runs on the xcb platform.
xcb_connection_t* connection();
// The number of the default screen (the display name's, else 0).
int screenNumber();
// The root window of the default screen; XCB_WINDOW_NONE without a connection.
xcb_window_t rootWindow();
// The interned atom (cached); XCB_ATOM_NONE when it cannot be interned.
xcb_atom_t atom(const char* name);
// The raw value of a window property of the given type (XCB_ATOM_ANY for any); absent when the
// window or property does not exist.
std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The first 32-bit item of a property (a CARDINAL, WINDOW, …).
std::optional<quint32> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
bool hasExtension(xcb_extension_t* extension);

// The latest server time seen in an event; XCB_CURRENT_TIME before any.
xcb_timestamp_t serverTime();
// Called by event filters with the time of every timed event they see.
void noteServerTime(const xcb_generic_event_t* event);

} // namespace X11Connection
