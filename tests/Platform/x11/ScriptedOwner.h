#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <poll.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

// Another client that takes CLIPBOARD (or the selection `selection` names) on a connection of its own and lists
// `forms` as its targets. It hands over the forms that have bytes and refuses those that have none; a silent owner, as
// a program that froze right after copying, answers the request for its targets but no request for content. With
// `dripMs`, content goes over in pieces (INCR) of one byte, each `dripMs` after the last was taken.
class ScriptedOwner {
public:
    using Forms = QList<std::pair<QByteArray, std::optional<QByteArray>>>;

    explicit ScriptedOwner(Forms forms, bool silent = false)
        : c(xcb_connect(nullptr, nullptr)), forms(std::move(forms)), silent(silent) {}
    // Lists `before` made-up targets, each a distinct atom, ahead of the forms and `after` more behind them, then the
    // forms `behind`.
    ScriptedOwner(Forms forms, int before, int after, const Forms& behind = {}) : ScriptedOwner(std::move(forms)) {
        leading = madeUpTargets(before, "leading");
        trailing = madeUpTargets(after, "trailing");
        trailingAt = this->forms.size();
        this->forms.append(behind);
    }
    ScriptedOwner(const ScriptedOwner&) = delete;
    ScriptedOwner& operator=(const ScriptedOwner&) = delete;
    ~ScriptedOwner() {
        stopping = true;
        if (server.joinable()) {
            server.join();
        }
        xcb_disconnect(c);
    }

    bool take() {
        if (xcb_connection_has_error(c)) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
        clipboard = atom(selection.constData());
        targets = atom("TARGETS");
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool owns = owner && owner->owner == window;
        std::free(owner);
        return owns;
    }

    // Handles the requests that came in, and hands over the pieces that are due.
    void serve() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            } else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                taken(*reinterpret_cast<xcb_property_notify_event_t*>(event));
            }
            std::free(event);
        }
        for (Drip& drip : drips) {
            if (drip.due && drip.due->hasExpired()) {
                drip.due.reset();
                const qsizetype size = drip.sent < drip.bytes.size() ? 1 : 0;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, drip.requestor, drip.property, drip.type, 8,
                                    uint32_t(size), drip.bytes.constData() + drip.sent);
                drip.sent += size;
                drip.ended = size == 0;
                xcb_flush(c);
            }
        }
    }

    // Serves requests on a thread of its own from now on, for a test that waits without calling serve(); after
    // take(), and the connection is then the thread's alone.
    void serveInBackground() {
        server = std::thread([this] {
            pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
            while (!stopping && !xcb_connection_has_error(c)) {
                serve();
                ::poll(&socket, 1, 20);
            }
        });
    }

    // The selection taken: "CLIPBOARD", or "PRIMARY" for the text selected last.
    QByteArray selection = "CLIPBOARD";
    // How many requests for content went unanswered.
    std::atomic<int> unanswered = 0;
    // How often a client asked for the target list, and for content.
    std::atomic<int> targetsAsked = 0;
    std::atomic<int> contentAsked = 0;
    // Set before take(): content goes over one byte at a time, this long apart.
    int dripMs = 0;

private:
    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property;
        if (request.target == targets) {
            ++targetsAsked;
            QList<xcb_atom_t> offered{targets};
            offered.append(leading);
            for (qsizetype i = 0; i < forms.size(); ++i) {
                if (i == trailingAt) {
                    offered.append(trailing);
                }
                offered.append(atom(forms[i].first.constData()));
            }
            if (trailingAt >= forms.size()) {
                offered.append(trailing);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(offered.size()), offered.constData());
        } else if (silent) {
            ++contentAsked;
            ++unanswered;
            return;
        } else if (const auto form = find(request.target); dripMs > 0 && form != forms.cend() && form->second) {
            ++contentAsked;
            // The announced size is a lower bound; the requestor takes the property away for each piece.
            const uint32_t announced = uint32_t(form->second->size());
            const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &watch);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atom("INCR"), 32, 1, &announced);
            drips.append({request.requestor, property, request.target, *form->second});
        } else {
            ++contentAsked;
            if (form != forms.cend() && form->second) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                    uint32_t(form->second->size()), form->second->constData());
            } else {
                property = XCB_ATOM_NONE;
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c, false, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    }

    Forms::const_iterator find(xcb_atom_t target) {
        return std::find_if(forms.cbegin(), forms.cend(),
                            [&](const auto& candidate) { return atom(candidate.first.constData()) == target; });
    }

    // The requestor deleted a property: the next piece of a transfer on it is due.
    void taken(const xcb_property_notify_event_t& change) {
        for (Drip& drip : drips) {
            if (change.state == XCB_PROPERTY_DELETE && change.window == drip.requestor &&
                change.atom == drip.property && !drip.due && !drip.ended) {
                drip.due = QDeadlineTimer(dripMs);
            }
        }
    }

    // Interned together: one round trip for the lot.
    QList<xcb_atom_t> madeUpTargets(int count, const QByteArray& prefix) {
        QList<xcb_intern_atom_cookie_t> cookies;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "application/x-" + prefix + "-" + QByteArray::number(i);
            cookies.append(xcb_intern_atom(c, false, uint16_t(name.size()), name.constData()));
        }
        QList<xcb_atom_t> made;
        for (const xcb_intern_atom_cookie_t& cookie : std::as_const(cookies)) {
            auto* reply = xcb_intern_atom_reply(c, cookie, nullptr);
            made.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
            std::free(reply);
        }
        return made;
    }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t* c;
    Forms forms;
    bool silent;
    QList<xcb_atom_t> leading;
    QList<xcb_atom_t> trailing;
    // Where among the forms the trailing targets stand.
    qsizetype trailingAt = std::numeric_limits<qsizetype>::max();
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    // One incremental transfer: where it goes and how far it got.
    struct Drip {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray bytes;
        qsizetype sent = 0;
        bool ended = false;
        std::optional<QDeadlineTimer> due;
    };
    QList<Drip> drips;
    std::thread server;
    std::atomic<bool> stopping = false;
};
