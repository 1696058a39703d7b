// Takes the CLIPBOARD selection and never answers a request for it, like a frozen program.
// Prints "owned" once the selection is its own, then sleeps until killed.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "owner-window.h"

int main(void) {
    xcb_window_t window;
    xcb_connection_t* c = connect_with_window(&window);
    const xcb_atom_t clipboard = c ? intern_atom(c, "CLIPBOARD") : XCB_NONE;
    if (clipboard == XCB_NONE) {
        return 1;
    }
    // A real timestamp (from a property change on our window) so that requests name a valid time.
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, (uint32_t[]){XCB_EVENT_MASK_PROPERTY_CHANGE});
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    for (xcb_generic_event_t* e; (e = xcb_wait_for_event(c));) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            time = ((xcb_property_notify_event_t*)e)->time;
            free(e);
            break;
        }
        free(e);
    }
    xcb_set_selection_owner(c, window, clipboard, time);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
    if (!owner || owner->owner != window) {
        return 1;
    }
    printf("owned\n");
    fflush(stdout);
    for (;;) {
        pause();
    }
}
