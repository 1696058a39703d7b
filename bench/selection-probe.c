// Holds the PRIMARY selection as another program does and watches a window answer the window manager's ping.
//     selection-probe WINDOW TARGETS [silent|drip]
// Takes PRIMARY listing the text first and TARGETS more made-up targets after it, prints "owned", then pings WINDOW
// every 20 ms; prints "served" once it hands the text over. silent: never hands anything over. drip: hands the text
// over incrementally (INCR), one byte every 0.5 s, and never ends it. Each request for the text prints "asked NS",
// each piece taken "taken NS". Ends on end of input, printing "longest NS": the longest wait for an answer to a ping.
// NS is CLOCK_MONOTONIC in nanoseconds.
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "owner-window.h"

// Serves the selection on connection c and sends pings on connection p, looking for their answers
// there, all in one loop that also watches stdin. A pass sends a ping if none is open, waits at
// most 5 ms, puts out the drip bytes that are due, then empties both event queues. At most one
// ping is open at a time: waiting says so, and stamp tells its answer from others. In drip mode,
// the requestor's deletions set the times at which the loop writes the next bytes.
static long long now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

#define DRIP_NS 500000000LL
// Entries are not removed when a transfer stalls or its requestor goes away, so this bounds the
// transfers tracked in one run.
#define MAX_DRIPS 256

// One incremental transfer: the next byte goes on the requestor's property once it deleted the last and the drip
// interval has passed.
struct drip {
    xcb_window_t requestor;
    xcb_atom_t property;
    // Deletions seen so far, counting the first one, which removes the INCR announcement and not a
    // byte.
    int taken;
    // Time in nanoseconds at which to write the next byte; 0 while waiting for the requestor to
    // delete the property.
    long long due;
};

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const xcb_window_t pinged = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const int count = atoi(argv[2]);
    const int silent = argc > 3 && strcmp(argv[3], "silent") == 0;
    const int dripping = argc > 3 && strcmp(argv[3], "drip") == 0;
    struct drip drips[MAX_DRIPS];
    int dripCount = 0;
    xcb_window_t window;
    xcb_connection_t* c = connect_with_window(&window);
    xcb_connection_t* p = xcb_connect(NULL, NULL);
    // xcb_connect returns a connection object even when it fails, so p is tested for an error and
    // not for null.
    if (!c || xcb_connection_has_error(p)) {
        return 1;
    }
    const xcb_atom_t targets = intern_atom(c, "TARGETS");
    const xcb_atom_t text = intern_atom(c, "UTF8_STRING");
    const xcb_atom_t incr = intern_atom(c, "INCR");
    xcb_atom_t* offered = malloc(sizeof(xcb_atom_t) * (size_t)(count + 2));
    offered[0] = targets;
    offered[1] = text;
    // One extra element keeps the size above zero when TARGETS is 0.
    xcb_intern_atom_cookie_t* cookies = malloc(sizeof(xcb_intern_atom_cookie_t) * (size_t)(count + 1));
    // The names are all requested first and the replies collected afterwards, which saves a round
    // trip per name.
    for (int i = 0; i < count; ++i) {
        char name[64];
        const int length = snprintf(name, sizeof name, "application/x-probe-%d", i);
        cookies[i] = xcb_intern_atom(c, 0, (uint16_t)length, name);
    }
    for (int i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], NULL);
        offered[i + 2] = reply ? reply->atom : XCB_NONE;
        free(reply);
    }
    free(cookies);
    xcb_set_selection_owner(c, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    // Pushes the ownership request out before "owned" is printed; otherwise it could stay in the
    // output buffer.
    xcb_flush(c);

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(p)).data->root;
    const uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(p, root, XCB_CW_EVENT_MASK, &listen);
    const xcb_atom_t protocols = intern_atom(p, "WM_PROTOCOLS");
    const xcb_atom_t ping = intern_atom(p, "_NET_WM_PING");

    printf("owned\n");
    fflush(stdout);
    int served = 0;
    long long longest = 0;
    long long sent = 0;
    uint32_t stamp = 0;
    int waiting = 0;
    for (;;) {
        // The next ping needs both an answer to the last one and more than 20 ms since it was
        // sent. sent starts at 0, so the first goes out at once.
        if (!waiting && now() - sent > 20000000LL) {
            xcb_client_message_event_t message = {0};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = pinged;
            message.type = protocols;
            message.data.data32[0] = ping;
            // Raised before use, so the first ping carries 1 and each later one a new number.
            message.data.data32[1] = ++stamp;
            message.data.data32[2] = pinged;
            xcb_send_event(p, 0, pinged, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
            xcb_flush(p);
            sent = now();
            waiting = 1;
        }
        struct pollfd fds[3] = {{xcb_get_file_descriptor(c), POLLIN, 0},
                                {xcb_get_file_descriptor(p), POLLIN, 0},
                                {STDIN_FILENO, POLLIN, 0}};
        // The result is not needed: after a time-out the queues are read anyway, and the short
        // wait keeps pings and drips close to their times.
        poll(fds, 3, 5);
        for (int i = 0; i < dripCount; ++i) {
            if (drips[i].due != 0 && now() >= drips[i].due) {
                // Cleared before the byte is written, so the deletion of that byte can schedule
                // the next one.
                drips[i].due = 0;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, drips[i].requestor, drips[i].property, text, 8, 1, "x");
                xcb_flush(c);
            }
        }
        // Lines typed on stdin are read and dropped; only end of input leaves the loop.
        if (fds[2].revents) {
            char line[64];
            if (!fgets(line, sizeof line, stdin)) {
                break;
            }
        }
        for (xcb_generic_event_t* e; (e = xcb_poll_for_event(c));) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const xcb_selection_request_event_t* request = (const xcb_selection_request_event_t*)e;
                xcb_atom_t property = request->property;
                // The target list is answered in silent mode too, so a client learns that text is
                // on offer and goes on to ask for it.
                if (request->target == targets) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                        (uint32_t)(count + 2), offered);
                    notify_requestor(c, request, property);
                } else if (request->target == text && dripping) {
                    printf("asked %lld\n", now());
                    fflush(stdout);
                    // Announces far more than it will ever send; the requestor takes the property away for each piece.
                    const uint32_t announced = 1000000;
                    const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Deletions must be watched before the requestor hears of the transfer; a
                    // deletion made earlier would go unseen and no byte would follow. The mask is
                    // this connection's own and leaves the requestor's events alone.
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &watch);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1, &announced);
                    notify_requestor(c, request, property);
                    if (dripCount < MAX_DRIPS) {
                        // With due at 0, the first byte waits until the requestor deletes the INCR
                        // announcement.
                        drips[dripCount++] = (struct drip){request->requestor, property, 0, 0};
                    }
                } else if (request->target == text && silent) {
                    printf("asked %lld\n", now());
                    fflush(stdout);
                } else if (request->target == text) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, text, 8, 5, "probe");
                    notify_requestor(c, request, property);
                    // Each request gets the text, but "served" is printed for the first one alone.
                    if (!served) {
                        served = 1;
                        printf("served\n");
                        fflush(stdout);
                    }
                } else if (!silent) {
                    // In silent mode, requests for other targets go without even a refusal.
                    notify_requestor(c, request, XCB_NONE);
                }
            } else if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const xcb_property_notify_event_t* change = (const xcb_property_notify_event_t*)e;
                for (int i = 0; i < dripCount; ++i) {
                    // Writing a byte raises a notification too, with state NEW_VALUE, which must
                    // not count as taken. If the announcement is deleted at 10.0 s, the byte is
                    // written at about 10.5 s; its deletion at 10.6 s prints "taken" and sets the
                    // next for 11.1 s.
                    if (change->state == XCB_PROPERTY_DELETE && change->window == drips[i].requestor &&
                        change->atom == drips[i].property && drips[i].due == 0) {
                        if (drips[i].taken++ > 0) {
                            printf("taken %lld\n", now());
                            fflush(stdout);
                        }
                        drips[i].due = now() + DRIP_NS;
                    }
                }
            }
            free(e);
        }
        for (xcb_generic_event_t* e; (e = xcb_poll_for_event(p));) {
            const xcb_client_message_event_t* answer = (const xcb_client_message_event_t*)e;
            // The event type is tested first, as the client message fields mean nothing for other
            // events.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->type == protocols &&
                answer->data.data32[0] == ping && answer->data.data32[1] == stamp && waiting) {
                waiting = 0;
                if (now() - sent > longest) {
                    longest = now() - sent;
                }
            }
            free(e);
        }
    }
    // A ping still open at the end counts too: sent at 2 s with input ending at 9 s, it gives
    // 7000000000.
    if (waiting && now() - sent > longest) {
        longest = now() - sent;
    }
    printf("longest %lld\n", longest);
    free(offered);
    xcb_disconnect(p);
    xcb_disconnect(c);
    return 0;
}
