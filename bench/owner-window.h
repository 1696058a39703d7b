// The hidden window a bench clipboard owner holds the selection with.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

// Connects to $DISPLAY and makes the window; NULL when there is no display.
static inline xcb_connection_t* connect_with_window(xcb_window_t* window) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        return NULL;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    *window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, *window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, NULL);
    return c;
}

static inline xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

// Tells the requestor its request was answered in `property` (XCB_NONE: refused).
static inline void notify_requestor(xcb_connection_t* c, const xcb_selection_request_event_t* request,
                                    xcb_atom_t property) {
    xcb_selection_notify_event_t notify;
    memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char*)&notify);
    xcb_flush(c);
}
