// A clipboard owner that logs when its content is fetched. Each stdin line "copy TEXT" takes the
// CLIPBOARD selection with TEXT as its content, and "image PATH" with the PNG file at PATH (offered
// as image/png only); each prints "owned N NS", and the first request for copy N's content prints
// "fetch N NS". NS is CLOCK_MONOTONIC in nanoseconds; "lost NS" when another program takes the
// selection, "refused PATH" for an image that cannot be read or is too big to send in one piece.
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

// The file's bytes, or NULL when it cannot be read or holds more than `largest` bytes.
static char* read_file(const char* path, size_t largest, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        return NULL;
    }
    char* bytes = NULL;
    const long length = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (length > 0 && (size_t)length <= largest && fseek(f, 0, SEEK_SET) == 0 && (bytes = malloc(length))) {
        *size = fread(bytes, 1, length, f);
        if (*size != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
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
    const xcb_atom_t png = intern_atom(c, "image/png");
    // Images go in one ChangeProperty, without INCR: the bench's PNGs are a few KB, far below the limit.
    const size_t largestImage = (size_t)xcb_get_maximum_request_length(c) * 4 - 64;
    xcb_flush(c);

    char content[4096] = "";
    char* image = NULL;
    size_t imageSize = 0;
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
                if (r->target == targets && image) {
                    const xcb_atom_t offered[2] = {targets, png};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        offered);
                } else if (r->target == targets) {
                    xcb_atom_t offered[6] = {targets};
                    memcpy(offered + 1, texts, sizeof texts);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 6,
                                        offered);
                } else if (image && r->target == png) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, png, 8, imageSize, image);
                    if (fetched != copy) {
                        fetched = copy;
                        printf("fetch %ld %lld\n", copy, now());
                    }
                } else if (!image && isText) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8, strlen(content),
                                        content);
                    if (fetched != copy) {
                        fetched = copy;
                        printf("fetch %ld %lld\n", copy, now());
                    }
                } else {
                    property = XCB_NONE;
                }
                notify_requestor(c, r, property);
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
            int taken = 0;
            if (strncmp(line, "copy ", 5) == 0) {
                memcpy(content, line + 5, strlen(line + 5) + 1);
                free(image);
                image = NULL;
                taken = 1;
            } else if (strncmp(line, "image ", 6) == 0) {
                size_t size = 0;
                char* bytes = read_file(line + 6, largestImage, &size);
                if (bytes) {
                    free(image);
                    image = bytes;
                    imageSize = size;
                    taken = 1;
                } else {
                    printf("refused %s\n", line + 6);
                }
            }
            if (taken) {
                ++copy;
                const long long t = now();
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                xcb_flush(c);
                printf("owned %ld %lld\n", copy, t);
            }
        }
    }
}
