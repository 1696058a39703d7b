// Sees what a user sees, from outside any program: reports everything drawn on the screen (DAMAGE on
// the root window, as screen-sharing servers watch it) and types keys through XTEST, so bench scripts
// time both programs of a comparison the same way.
// stdin:  "key SYM [MOD…]" presses the modifiers, then the key, and lets them go (keysyms as numbers).
// stdout: "ready", then "sent NS" for each key and "damage NS X Y W H" for each rectangle drawn.
// NS is CLOCK_MONOTONIC in nanoseconds.
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

static long long now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void fake(xcb_connection_t* c, xcb_key_symbols_t* symbols, uint8_t type, xcb_keysym_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    if (codes && codes[0] != XCB_NO_SYMBOL) {
        xcb_test_fake_input(c, type, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    free(codes);
}

int main(void) {
    setvbuf(stdin, NULL, _IONBF, 0);
    setvbuf(stdout, NULL, _IOLBF, 0);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fputs("frame-probe: no display\n", stderr);
        return 1;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        fputs("frame-probe: the display has no DAMAGE extension\n", stderr);
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_damage_create(c, xcb_generate_id(c), screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_flush(c);
    puts("ready");

    struct pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    char line[256];
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const xcb_damage_notify_event_t* drawn = (const xcb_damage_notify_event_t*)event;
                printf("damage %lld %d %d %d %d\n", now(), drawn->area.x, drawn->area.y, drawn->area.width,
                       drawn->area.height);
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            return 1;
        }
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP))) {
            continue;
        }
        if (!fgets(line, sizeof line, stdin)) {
            return 0;
        }
        if (strncmp(line, "key ", 4) != 0) {
            continue;
        }
        xcb_keysym_t keys[8];
        int count = 0;
        char* at = line + 4;
        while (count < 8) {
            char* end;
            const unsigned long symbol = strtoul(at, &end, 0);
            if (end == at) {
                break;
            }
            keys[count++] = (xcb_keysym_t)symbol;
            at = end;
        }
        if (count == 0) {
            continue;
        }
        const long long sent = now();
        for (int i = 1; i < count; ++i) {
            fake(c, symbols, XCB_KEY_PRESS, keys[i]);
        }
        fake(c, symbols, XCB_KEY_PRESS, keys[0]);
        fake(c, symbols, XCB_KEY_RELEASE, keys[0]);
        for (int i = count - 1; i >= 1; --i) {
            fake(c, symbols, XCB_KEY_RELEASE, keys[i]);
        }
        xcb_flush(c);
        printf("sent %lld\n", sent);
    }
}
