/*
 * Reads another client's X11 selection with plain xcb requests, so that each wait has a deadline.
 * A successful connectToDisplay() must come first, as the other methods use its connection, window
 * and atoms. convert() sends a request and waits for the matching answer, which readProperty()
 * takes from the window's property, passing on to readIncrementally() when the owner sends the
 * content in pieces. Both waits draw events through nextEventOfRead(), which puts owner changes
 * into a stash that nextOwnerChange() empties later. A transfer given up halfway leaves its
 * property behind, and later requests name a new one.
 */
#include "Platform/X11/X11SelectionConnection.h"

#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/res.h>

namespace {

// One 32-bit unit beyond the form limit tells a form over it; the server deletes a property only when all was read.
constexpr quint32 limitUnits = quint32(X11SelectionConnection::maximumFormBytes / 4 + 1);

// xcb allocates replies and events with malloc, so they must go back through free(), not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// How often a wait looks up from the socket to see whether the thread is asked to end.
constexpr int waitSliceMs = 50;

// The sooner of the wait for one answer and the request's whole deadline.
QDeadlineTimer answerDeadline(const QDeadlineTimer& whole) {
    // With 3000 ms of the request left, the wait ends after answerTimeoutMs, 1000 ms; with 300 ms
    // left, it ends after those 300.
    const QDeadlineTimer answer(X11SelectionConnection::answerTimeoutMs);
    return whole.deadline() < answer.deadline() ? whole : answer;
}

} // namespace

X11SelectionConnection::X11SelectionConnection(QList<QByteArray> markerTargets)
    : markerTargets(std::move(markerTargets)) {}

X11SelectionConnection::~X11SelectionConnection() {
    // The notifier watches the connection's socket, so it has to go before xcb_disconnect() closes
    // that descriptor.
    stopWatching();
    for (xcb_generic_event_t* event : std::as_const(stashed)) {
        std::free(event);
    }
    // Null when connectToDisplay() was never called. A connection that failed is not null and is
    // released here too.
    if (c) {
        xcb_disconnect(c);
    }
}

bool X11SelectionConnection::connectToDisplay(const QList<QByteArray>& selections) {
    int screenNumber = 0;
    // A null name takes the display from the environment. xcb_connect() returns an object even on
    // failure, hence the error check rather than a null check.
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        return false;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        return false;
    }
    // The server assigns an extension's event codes at run time; isOwnerChange() adds the
    // selection event's offset to this base.
    xfixesEventBase = xfixes->first_event;
    // XFixes expects a client to state its version before other requests. The answer itself is not
    // needed, but waiting for it takes it off the connection.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
    if (const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id); res && res->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        // Compares major before minor: 1.1 is too old, 1.2 and 2.0 both pass.
        clientProcesses =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number belongs to the display name. Should it lie beyond the list, the iterator
    // runs out and rem is 0, which the next check catches.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    // The window is never mapped; it is the requestor that owners write their answers to. Its
    // property events must be selected before the first request, since readIncrementally() learns
    // of each piece from them.
    window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
    incrAtom = atom("INCR");
    propertyAtom = atom("QUILLFEN_CLIPBOARD");
    // Atoms are the server's: an owner listing a marker lists this very number, whatever else it lists.
    for (const QByteArray& marker : std::as_const(markerTargets)) {
        if (const xcb_atom_t a = atom(marker); a != XCB_ATOM_NONE) {
            markerAtoms.insert(a);
        }
    }
    for (const QByteArray& name : selections) {
        const xcb_atom_t selection = atom(name);
        if (selection == XCB_ATOM_NONE) {
            return false;
        }
        // Checked, so the server has taken the request before this returns: a copy made on another
        // connection right after (the program's own, at start) is then announced too.
        const xcb_void_cookie_t selected =
            xcb_xfixes_select_selection_input_checked(c, window, selection,
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // The check waits for the server and returns null on success. A selection enters the
        // watched set only after that, and isOwnerChange() ignores those outside it.
        if (xcb_generic_error_t* error = xcb_request_check(c, selected)) {
            std::free(error);
            return false;
        }
        watched.insert(selection);
    }
    return !xcb_connection_has_error(c);
}

void X11SelectionConnection::watch(QObject* context, const std::function<void()>& handle) {
    // The notifier reacts to bytes on the socket only. Owner changes already stashed by a read, or
    // already in xcb's own queue, do not trigger it, so nextOwnerChange() must also be called
    // after a read.
    notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, handle);
}

void X11SelectionConnection::stopWatching() {
    // Deleting null is harmless, so this may be called without a watch or twice, as it can be when
    // the destructor follows an explicit stop.
    delete notifier;
    notifier = nullptr;
}

bool X11SelectionConnection::isOwnerChange(const xcb_generic_event_t* event) const {
    // The top bit of the response type marks an event sent by another client and is masked off
    // before the comparison.
    return (event->response_type & 0x7f) == int(xfixesEventBase) + int(XCB_XFIXES_SELECTION_NOTIFY) &&
           watched.contains(reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection);
}

xcb_xfixes_selection_notify_event_t* X11SelectionConnection::nextOwnerChange() {
    // Stashed events came off the connection earlier, so they go first and the owner changes stay
    // in order. Neither source blocks.
    while (xcb_generic_event_t* event = stashed.isEmpty() ? xcb_poll_for_event(c) : stashed.takeFirst()) {
        if (isOwnerChange(event)) {
            return reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        }
        std::free(event);
    }
    return nullptr;
}

xcb_generic_event_t* X11SelectionConnection::nextEventOfRead(xcb_atom_t selection, const QDeadlineTimer& deadline,
                                                             bool& superseded) {
    while (xcb_generic_event_t* event = nextEvent(deadline)) {
        // The caller owns the event returned here and must free it.
        if (!isOwnerChange(event)) {
            return event;
        }
        // The stash now owns the event; it is still valid for the comparison below. A change of
        // PRIMARY during a read of CLIPBOARD is only kept, and the read goes on.
        stashed.append(event);
        if (reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection == selection) {
            superseded = true;
            return nullptr;
        }
    }
    // With superseded left false, the callers report this as a timeout, also when the connection
    // broke or the thread was asked to end.
    return nullptr;
}

X11SelectionConnection::Answer X11SelectionConnection::convert(xcb_atom_t selection, xcb_atom_t target,
                                                               xcb_timestamp_t time, const QDeadlineTimer& whole,
                                                               qsizetype prefixBytes) {
    // An answer without data and with neither flag set means the form is not to be had, while the
    // owner can still be asked for others.
    if (target == XCB_ATOM_NONE) {
        return {};
    }
    if (whole.hasExpired()) {
        return {std::nullopt, true, false};
    }
    // The time of the ownership: should the selection change owner meanwhile, the server refuses the request rather
    // than hand over the newer owner's content.
    xcb_convert_selection(c, window, selection, target, propertyAtom, time);
    // xcb buffers requests and polling for events does not send them; without the flush the owner
    // would not hear of this one before the wait ran out.
    xcb_flush(c);
    const QDeadlineTimer deadline = answerDeadline(whole);
    bool superseded = false;
    while (xcb_generic_event_t* event = nextEventOfRead(selection, deadline, superseded)) {
        // The cast is only a view: the type is tested first, and the other fields are read only if
        // it matches. The results are copied into flags because the event is freed before they are
        // used.
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // An answer to an earlier request that was given up names the property that request used.
        const bool answered = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == window &&
                              notify->selection == selection && notify->target == target &&
                              (notify->time == time || notify->time == XCB_CURRENT_TIME) &&
                              (notify->property == propertyAtom || notify->property == XCB_ATOM_NONE);
        const bool refused = answered && notify->property == XCB_ATOM_NONE;
        std::free(event);
        if (refused) {
            return {};
        }
        if (answered) {
            return readProperty(selection, whole, prefixBytes);
        }
    }
    // The owner may still answer after this point. A late answer names the old property, so the
    // next convert() does not take it for its own.
    abandonTransfer();
    return {std::nullopt, !superseded, superseded};
}

X11SelectionConnection::Answer X11SelectionConnection::readProperty(xcb_atom_t selection, const QDeadlineTimer& whole,
                                                                    qsizetype prefixBytes) {
    // Property lengths count in units of four bytes, rounded up: a prefix of 10 bytes asks for 3
    // units, and the 12 bytes that may come are cut back to 10 below.
    const quint32 units = prefixBytes > 0 ? quint32((prefixBytes + 3) / 4) : limitUnits;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, true, window, propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr));
    if (!reply) {
        return {};
    }
    // The property holds no content in this case, only a size. Reading it has also deleted it,
    // which tells the owner to start sending.
    if (reply->type == incrAtom) {
        quint32 announced = 0;
        // An owner that gives no size leaves this at 0, which passes the size check; the pieces
        // are still counted as they arrive.
        if (xcb_get_property_value_length(reply.get()) >= int(sizeof(announced))) {
            std::memcpy(&announced, xcb_get_property_value(reply.get()), sizeof(announced));
        }
        return readIncrementally(selection, announced, whole, prefixBytes);
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (prefixBytes > 0) {
        // The server deletes a property only once it was read to the end.
        if (reply->bytes_after > 0) {
            xcb_delete_property(c, window, propertyAtom);
        }
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return {QByteArray(bytes, std::min<qsizetype>(length, prefixBytes)), false, false};
    }
    // A form of exactly 67108864 bytes passes. One byte more still fits the units asked for and
    // fails on length; a form past 67108868 bytes leaves bytes_after above 0. Deleting the
    // property clears the unread rest before the next request uses it.
    if (reply->bytes_after > 0 || length > maximumFormBytes) {
        xcb_delete_property(c, window, propertyAtom);
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return {QByteArray(bytes, length), false, false};
}

void X11SelectionConnection::abandonTransfer() {
    // The first transfer given up moves on to the suffix 1, the next to 2, so no name comes back
    // on this connection.
    propertyAtom = atom("QUILLFEN_CLIPBOARD_" + QByteArray::number(++abandonedTransfers));
}

// The owner hands large content over in pieces, each put on the property once the last was taken; an empty piece
// ends it. Deleting the property (done by reading it) asked for the first. Each piece must come within the answer
// time, and the last by the request's whole deadline: an owner dripping its pieces holds no reader for longer.
X11SelectionConnection::Answer X11SelectionConnection::readIncrementally(xcb_atom_t selection, quint32 announcedSize,
                                                                         const QDeadlineTimer& whole,
                                                                         qsizetype prefixBytes) {
    // The announced size is a lower bound.
    if (prefixBytes == 0 && announcedSize > quint32(maximumFormBytes)) {
        abandonTransfer();
        return {};
    }
    QByteArray content;
    QDeadlineTimer deadline = answerDeadline(whole);
    bool superseded = false;
    while (xcb_generic_event_t* event = nextEventOfRead(selection, deadline, superseded)) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Reading with deletion raises a property event of its own, with the deleted state; only a
        // new value is a piece. Events passed over do not extend the deadline.
        const bool piece = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == window &&
                           notify->atom == propertyAtom && notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!piece) {
            continue;
        }
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, true, window, propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, limitUnits), nullptr));
        if (!reply) {
            return {};
        }
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0 && reply->bytes_after == 0) {
            return {content, false, false};
        }
        // With a prefix of 16, 12 bytes held and a piece of 10, only 4 are appended. The owner has
        // not finished sending, so the property is given up.
        if (prefixBytes > 0 && content.size() + length >= prefixBytes) {
            content.append(static_cast<const char*>(xcb_get_property_value(reply.get())), prefixBytes - content.size());
            abandonTransfer();
            return {content, false, false};
        }
        // Tested before appending, so the content held never exceeds maximumFormBytes.
        if (reply->bytes_after > 0 || content.size() + length > maximumFormBytes) {
            abandonTransfer();
            return {};
        }
        content.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        // With pieces 900 ms apart and 5000 ms for the whole, the fifth arrives at 4500 ms and the
        // wait for the sixth ends at 5000, not 5500.
        deadline = answerDeadline(whole);
    }
    abandonTransfer();
    return {std::nullopt, !superseded, superseded};
}

// The next event, waiting until `deadline` at most; none at the deadline, when the connection broke or when the thread
// is asked to end.
xcb_generic_event_t* X11SelectionConnection::nextEvent(const QDeadlineTimer& deadline) {
    for (;;) {
        // Polled before the deadline is looked at, so an event that has already arrived is still
        // delivered after the time ran out.
        if (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            return event;
        }
        const qint64 left = deadline.remainingTime();
        if (xcb_connection_has_error(c) || left <= 0 || QThread::currentThread()->isInterruptionRequested()) {
            return nullptr;
        }
        // With 120 ms left, the waits are 50, 50 and about 20 ms. The result of poll() does not
        // matter, as the loop checks events, errors and time again.
        pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&socket, 1, int(std::min<qint64>(left, waitSliceMs)));
    }
}

xcb_atom_t X11SelectionConnection::atom(const QByteArray& name) {
    if (const auto known = atoms.constFind(name); known != atoms.cend()) {
        return *known;
    }
    // The false argument makes the server create a missing atom, so a client that interns the name
    // later gets the same number.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(name.size()), name.constData()), nullptr));
    const xcb_atom_t interned = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failure is not cached, so the next call asks again.
    if (interned != XCB_ATOM_NONE) {
        atoms.insert(name, interned);
        names.insert(interned, name);
    }
    return interned;
}

QList<xcb_atom_t> X11SelectionConnection::distinctAtoms(const QByteArray& atomList, const QSet<xcb_atom_t>& markers) {
    // Integer division ignores an incomplete entry at the end, and an empty list gives none.
    const qsizetype total = atomList.size() / qsizetype(sizeof(xcb_atom_t));
    const qsizetype named = std::min(total, maximumTargets);
    QList<xcb_atom_t> list;
    QSet<xcb_atom_t> seen;
    list.reserve(named + markers.size());
    seen.reserve(named + markers.size());
    for (qsizetype i = 0; i < total; ++i) {
        xcb_atom_t a = XCB_ATOM_NONE;
        std::memcpy(&a, atomList.constData() + i * qsizetype(sizeof(xcb_atom_t)), sizeof(xcb_atom_t));
        // In a list of 600 entries, the one at index 550 is taken only if it is a marker; at index
        // 511 it is taken either way.
        if (a != XCB_ATOM_NONE && (i < named || markers.contains(a)) && !seen.contains(a)) {
            seen.insert(a);
            list.append(a);
        }
    }
    return list;
}

QList<QByteArray> X11SelectionConnection::atomNames(const QByteArray& atomList) {
    const QList<xcb_atom_t> list = distinctAtoms(atomList, markerAtoms);
    QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (const xcb_atom_t a : list) {
        if (!names.contains(a)) {
            // All requests go out before the first reply is awaited, so many unknown names cost
            // about one round trip instead of one each.
            asked.append({a, xcb_get_atom_name(c, a)});
        }
    }
    for (const auto& [a, cookie] : std::as_const(asked)) {
        Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        // A number that is no atom on the server yields no reply; it gets no name and drops out of
        // the result.
        if (reply) {
            // The name in the reply is not null-terminated, so its length must be passed along.
            const QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
            names.insert(a, name);
            atoms.insert(name, a);
        }
    }
    QList<QByteArray> result;
    result.reserve(list.size());
    // Walks the list rather than the replies, so cached and newly fetched names keep the owner's
    // order.
    for (const xcb_atom_t a : list) {
        if (const auto name = names.constFind(a); name != names.cend()) {
            result.append(*name);
        }
    }
    return result;
}
