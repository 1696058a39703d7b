// A clipboard owner that logs when its content is fetched. Each stdin line "copy TEXT" takes the
// CLIPBOARD selection with TEXT as its content and prints "owned N NS"; the first text request
// for copy N prints "fetch N NS". NS is CLOCK_MONOTONIC in nanoseconds; "lost NS" when another
// program takes the selection.
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

#include "owner-window.h"

static long long now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(void) {
    // Unbuffered, so that poll() sees every line that has not been read yet.
    setvbuf(stdin, NULL, _IONBF, 0);
    xcb_window_t window;
    xcb_connection_t* c = connect_with_window(&window);
    if (!c) {
        return 1;
    }
    const xcb_atom_t clipboard = intern_atom(c, "CLIPBOARD");
    const xcb_atom_t targets = intern_atom(c, "TARGETS");
    const xcb_atom_t texts[] = {intern_atom(c, "UTF8_STRING"), XCB_ATOM_STRING, intern_atom(c, "TEXT"),
                                intern_atom(c, "text/plain"), intern_atom(c, "text/plain;charset=utf-8")};
    const int textCount = sizeof texts / sizeof texts[0];
    xcb_flush(c);

    char content[4096] = "";
    long copy = 0;
    long fetched = 0;
    struct pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    char line[sizeof content];
    for (;;) {
        // Events already read from the socket do not wake poll(): drain them first.
        for (xcb_generic_event_t* e; (e = xcb_poll_for_event(c));) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                printf("lost %lld\n", now());
            } else if (type == XCB_SELECTION_REQUEST) {
                const xcb_selection_request_event_t* r = (const xcb_selection_request_event_t*)e;
                xcb_atom_t property = r->property == XCB_NONE ? r->target : r->property;
                int isText = 0;
                for (int i = 0; i < textCount; ++i) {
                    isText |= r->target == texts[i];
                }
                if (r->target == targets) {
                    xcb_atom_t offered[6] = {targets};
                    memcpy(offered + 1, texts, sizeof texts);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 6,
                                        offered);
                } else if (isText) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8, strlen(content),
                                        content);
                    if (fetched != copy) {
                        fetched = copy;
                        printf("fetch %ld %lld\n", copy, now());
                    }
                } else {
                    property = XCB_NONE;
                }
                xcb_selection_notify_event_t notify;
                memset(&notify, 0, sizeof notify);
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = r->time;
                notify.requestor = r->requestor;
                notify.selection = r->selection;
                notify.target = r->target;
                notify.property = property;
                xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, (const char*)&notify);
                xcb_flush(c);
            }
            free(e);
        }
        fflush(stdout);
        if (xcb_connection_has_error(c) || poll(fds, 2, -1) < 0) {
            return 1;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            if (!fgets(line, sizeof line, stdin)) {
                return 0;
            }
            line[strcspn(line, "\n")] = 0;
            if (strncmp(line, "copy ", 5) == 0) {
                memcpy(content, line + 5, strlen(line + 5) + 1);
                ++copy;
                const long long t = now();
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                xcb_flush(c);
                printf("owned %ld %lld\n", copy, t);
            }
        }
    }
}
