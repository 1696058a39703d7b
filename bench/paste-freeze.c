// How long a paste holds up the window it goes into, seen from outside: takes the CLIPBOARD selection offering
// its text first among TARGETS made-up targets, serves every request for it, and on "paste" from stdin presses
// Ctrl+V (XTEST) and pings WINDOW (_NET_WM_PING, which Qt answers on its interface thread) every 20 ms until every
// ping has been answered and SECONDS have passed.
//   paste-freeze WINDOW TARGETS TEXT [SECONDS]
// stdout: "owned" once the selection is its own; after the paste, "longest MS" (the slowest ping answer),
// "targets-asked N" (how often a client asked for the target list) and "done".
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "owner-window.h"

// Runs a single loop over stdin and the X connection. Until the paste it sleeps between events and
// answers selection requests; afterwards it also sends numbered pings. The number in a ping is its
// index in sent_at and answered_at, where the answer is booked. Each later pass recomputes the
// longest wait and the pings still open from those arrays, and that decides when to report.
// Ownership is confirmed before "owned" is printed, so a paste ordered after that line meets this
// program's text.
#define KEYSYM_CONTROL_L 0xffe3
#define KEYSYM_V 0x0076
// Length of both time arrays; at one ping every 20 ms it lasts about 100000 * 20 ms = 2000 s.
#define MAX_PINGS 100000

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

static xcb_atom_t* targets;
static int target_count;
static xcb_atom_t targets_atom, utf8_atom, protocols_atom, ping_atom;
static const char* text;
static int targets_asked;
static long long sent_at[MAX_PINGS];
// 0 stands for "not answered yet"; static storage starts zeroed, so entries need no setup.
static long long answered_at[MAX_PINGS];

// The data goes on the requestor's window before the notification, because the requestor reads the
// property once it is notified. Any target other than the two known ones is refused by notifying
// with XCB_NONE as the property.
static void answer(xcb_connection_t* c, const xcb_selection_request_event_t* request) {
    xcb_atom_t property = request->property;
    if (request->target == targets_atom) {
        ++targets_asked;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                            (uint32_t)target_count, targets);
    } else if (request->target == utf8_atom) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, utf8_atom, 8,
                            (uint32_t)strlen(text), text);
    } else {
        property = XCB_NONE;
    }
    notify_requestor(c, request, property);
}

static void fake(xcb_connection_t* c, xcb_key_symbols_t* symbols, uint8_t type, xcb_keysym_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    // The keycode list ends with XCB_NO_SYMBOL and belongs to the caller, hence the free below. A
    // keysym that sits on no key is skipped.
    if (codes && codes[0] != XCB_NO_SYMBOL) {
        xcb_test_fake_input(c, type, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    free(codes);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fputs("usage: paste-freeze WINDOW TARGETS TEXT [SECONDS]\n", stderr);
        return 2;
    }
    // Line buffering lets a program reading through a pipe see "owned" at once rather than at
    // exit.
    setvbuf(stdout, NULL, _IOLBF, 0);
    const xcb_window_t pinged = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const int extra = atoi(argv[2]);
    text = argv[3];
    const long long settle_ms = argc > 4 ? atoll(argv[4]) * 1000 : 3000;
    xcb_window_t window;
    xcb_connection_t* c = connect_with_window(&window);
    if (!c) {
        fputs("paste-freeze: no display\n", stderr);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t clipboard = intern_atom(c, "CLIPBOARD");
    targets_atom = intern_atom(c, "TARGETS");
    utf8_atom = intern_atom(c, "UTF8_STRING");
    protocols_atom = intern_atom(c, "WM_PROTOCOLS");
    ping_atom = intern_atom(c, "_NET_WM_PING");
    target_count = 2 + extra;
    targets = calloc((size_t)target_count, sizeof *targets);
    targets[0] = targets_atom;
    targets[1] = utf8_atom;
    xcb_intern_atom_cookie_t* cookies = calloc((size_t)(extra > 0 ? extra : 1), sizeof *cookies);
    char name[64];
    // The requests all go out before the first reply is read, so a long list costs about one round
    // trip instead of one per name. With TARGETS 3, target_count is 5 and the made-up atoms fill
    // indexes 2 to 4.
    for (int i = 0; i < extra; ++i) {
        snprintf(name, sizeof name, "application/x-paste-freeze-%d", i);
        cookies[i] = xcb_intern_atom(c, 0, (uint16_t)strlen(name), name);
    }
    for (int i = 0; i < extra; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], NULL);
        targets[2 + i] = reply ? reply->atom : XCB_NONE;
        free(reply);
    }
    free(cookies);
    // The pong goes to the root window; watching its substructure sees it.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, (uint32_t[]){XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY});
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    // Setting an owner gives no reply, so the server is asked who owns the selection now; waiting
    // for that answer also flushes the request above.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
    if (!owner || owner->owner != window) {
        fputs("paste-freeze: the selection was not taken\n", stderr);
        return 1;
    }
    free(owner);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    puts("owned");

    struct pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    long long pasted_at = -1;
    long long last_ping = 0;
    int pings = 0;
    char line[64];
    for (;;) {
        xcb_generic_event_t* event;
        // The queue is emptied before poll, since events xcb has already read into memory no
        // longer make the socket readable.
        while ((event = xcb_poll_for_event(c))) {
            // The top bit marks events made with SendEvent, as ping answers are; it is masked off
            // to compare the type.
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                answer(c, (const xcb_selection_request_event_t*)event);
            } else if (type == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
                const uint32_t serial = message->data.data32[1];
                // The serial comes from another program, so it is checked against pings before it
                // indexes the arrays. A second answer to the same ping leaves the first time in
                // place.
                if (message->type == protocols_atom && message->data.data32[0] == ping_atom &&
                    message->data.data32[2] == pinged && serial < (uint32_t)pings && answered_at[serial] == 0) {
                    answered_at[serial] = now_ms();
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            return 1;
        }
        const long long t = now_ms();
        if (pasted_at >= 0) {
            // Pings keep going out while earlier ones are open, so a blocked window collects
            // several.
            if (t - last_ping >= 20 && pings < MAX_PINGS) {
                xcb_client_message_event_t ping;
                memset(&ping, 0, sizeof ping);
                ping.response_type = XCB_CLIENT_MESSAGE;
                ping.format = 32;
                ping.window = pinged;
                ping.type = protocols_atom;
                ping.data.data32[0] = ping_atom;
                ping.data.data32[1] = (uint32_t)pings;
                ping.data.data32[2] = pinged;
                xcb_send_event(c, 0, pinged, XCB_EVENT_MASK_NO_EVENT, (const char*)&ping);
                xcb_flush(c);
                sent_at[pings++] = t;
                last_ping = t;
            }
            int open = 0;
            long long longest = 0;
            for (int i = 0; i < pings; ++i) {
                // An open ping counts with its wait so far. Pings sent at 1000 and 1020 and both
                // answered at 1300 waited 300 and 280, so longest is 300.
                const long long waited = (answered_at[i] ? answered_at[i] : t) - sent_at[i];
                open += answered_at[i] == 0;
                longest = waited > longest ? waited : longest;
            }
            // One open ping is allowed, because the newest may have just been sent. With the
            // default of 3000 ms and a paste at 10000, the report comes at 13000 or later, once at
            // most one ping is open.
            if ((t - pasted_at >= settle_ms && open <= 1) || pings >= MAX_PINGS) {
                printf("longest %lld\ntargets-asked %d\ndone\n", longest, targets_asked);
                return 0;
            }
        }
        // Before the paste there is nothing to time, so it blocks; afterwards 5 ms keeps the 20 ms
        // ping schedule. A time-out goes back to the top, where pings are sent.
        if (poll(fds, 2, pasted_at >= 0 ? 5 : -1) <= 0) {
            continue;
        }
        // POLLHUP counts as well, so that a closed stdin reaches fgets, which then ends the
        // program.
        if (pasted_at < 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
            if (!fgets(line, sizeof line, stdin)) {
                return 0;
            }
            if (strncmp(line, "paste", 5) == 0) {
                // Control goes down before V and up after it, so that V arrives as Ctrl+V.
                fake(c, symbols, XCB_KEY_PRESS, KEYSYM_CONTROL_L);
                fake(c, symbols, XCB_KEY_PRESS, KEYSYM_V);
                fake(c, symbols, XCB_KEY_RELEASE, KEYSYM_V);
                fake(c, symbols, XCB_KEY_RELEASE, KEYSYM_CONTROL_L);
                xcb_flush(c);
                pasted_at = now_ms();
                // 0 makes the first ping due on the next pass.
                last_ping = 0;
            }
        }
    }
}
