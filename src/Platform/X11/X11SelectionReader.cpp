/*
 * Follows the owner of the CLIPBOARD selection, announces what it offers and later reads further
 * forms on request. Events enter through processEvents(); handle() stores owner, time and
 * ownership number in members, and announce() asks that owner for its targets and header forms
 * before it emits offered(). read() comes back with a number from such an offer and shares
 * readForms() and the silent mark with announce(). connectToDisplay() has to succeed before
 * start(), since it fills the atoms that events are compared with and conversions are asked for.
 */
#include "Platform/X11/X11SelectionReader.h"

#include "Platform/X11/ProcessInfo.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <xcb/res.h>

namespace {

// XCB hands out replies allocated with malloc, owned by the caller, so they go back through free()
// and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

X11SelectionReader::X11SelectionReader(QList<QByteArray> headerTargets, QList<QByteArray> markerTargets,
                                       quint32 ownIdBase, quint32 ownIdMask)
    : display(std::move(markerTargets)), headerTargets(std::move(headerTargets)), ownIdBase(ownIdBase),
      ownIdMask(ownIdMask) {
    qRegisterMetaType<X11SelectionReader::Offer>();
    qRegisterMetaType<X11SelectionReader::Forms>();
}

X11SelectionReader::~X11SelectionReader() = default;

bool X11SelectionReader::connectToDisplay() {
    if (!display.connectToDisplay({"CLIPBOARD"})) {
        return false;
    }
    clipboardAtom = display.atom("CLIPBOARD");
    targetsAtom = display.atom("TARGETS");
    return true;
}

void X11SelectionReader::start() {
    display.watch(this, [this] { processEvents(); });
    // Events already taken into XCB's queue need not make the socket readable again, so one pass
    // runs at once.
    processEvents();
}

void X11SelectionReader::stop() {
    display.stopWatching();
}

void X11SelectionReader::processEvents() {
    while (xcb_xfixes_selection_notify_event_t* change = display.nextOwnerChange()) {
        handle(*change);
        std::free(change);
    }
}

void X11SelectionReader::handle(const xcb_xfixes_selection_notify_event_t& change) {
    if (change.selection != clipboardAtom) {
        return;
    }
    // Raised before the new owner is asked anything, so a read() carrying an earlier number no
    // longer matches. The first change gets 1.
    ++ownership;
    // The other subtypes report that the owner's window or client went away; the selection then
    // has no owner and an empty offer goes out.
    owner =
        change.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? change.owner : xcb_window_t(XCB_WINDOW_NONE);
    ownedSince = change.selection_timestamp;
    ownerSilent = false;
    announce();
}

void X11SelectionReader::announce() {
    Offer offer;
    offer.ownership = ownership;
    offer.empty = owner == XCB_WINDOW_NONE;
    // The mask covers the bits a client picks itself. With base 0x2400000 and mask 0x1fffff,
    // window 0x2400007 reduces to 0x2400000 and is own; 0x2600007 reduces to 0x2600000 and is not.
    offer.own = !offer.empty && (owner & ~ownIdMask) == (ownIdBase & ~ownIdMask);
    offer.window = owner;
    offer.since = ownedSince;
    if (!offer.empty && !offer.own) {
        offer.owner = describeOwner();
        // One deadline covers the target list and the header forms together; it starts after
        // describeOwner(), whose time does not count.
        const QDeadlineTimer whole(X11SelectionConnection::wholeReadMs);
        // The whole list, up to the form limit, so that a marker far down it is seen; a longer list is not read and
        // the offer has no types to take.
        const X11SelectionConnection::Answer targets = display.convert(clipboardAtom, targetsAtom, ownedSince, whole);
        // Nothing is emitted for an overtaken ownership, so listeners can see its number skipped.
        if (targets.superseded) {
            return;
        }
        ownerSilent = targets.timedOut;
        if (targets.data) {
            offer.targets = display.atomNames(*targets.data);
        }
        QList<QByteArray> header;
        std::copy_if(headerTargets.cbegin(), headerTargets.cend(), std::back_inserter(header),
                     [&offer](const QByteArray& target) { return offer.targets.contains(target); });
        if (!readForms(header, offer.forms, whole, maximumHeaderFormBytes)) {
            return;
        }
    }
    // Taken last, because a header form can time out after the target list arrived.
    offer.silent = ownerSilent;
    Q_EMIT offered(offer);
}

// Read before anything else: a command that leaves its copy to a background process of its own ends at once.
PasteboardOwner X11SelectionReader::describeOwner() {
    PasteboardOwner described;
    if (qint64 pid = ownerProcess(); pid > 0) {
        described.processes = ProcessInfo::lineage(pid);
        if (described.processes.isEmpty()) {
            // pid itself is replaced, so that the names below belong to the process whose lineage
            // was found.
            pid = ProcessInfo::leftInStead(pid);
            described.processes = ProcessInfo::lineage(pid);
        }
        if (!described.processes.isEmpty()) {
            described.names = ProcessInfo::executableNames(pid);
            return described;
        }
    }
    xcb_connection_t* c = display.connection();
    Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        c, xcb_get_property(c, false, owner, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (wmClass && wmClass->type == XCB_ATOM_STRING) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                               xcb_get_property_value_length(wmClass.get()));
        // WM_CLASS holds two strings, each ended by a null: "xterm\0XTerm\0" splits into "xterm",
        // "XTerm" and an empty rest. value() gives an empty string for a missing part.
        const QList<QByteArray> parts = value.split('\0');
        described.instance = QString::fromLocal8Bit(parts.value(0));
        described.windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    return described;
}

// The owner's process as the server knows it from the connection, else as its window names it; 0 when neither tells.
qint64 X11SelectionReader::ownerProcess() {
    xcb_connection_t* c = display.connection();
    if (display.tellsClientProcesses()) {
        const xcb_res_client_id_spec_t spec{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> reply(
            xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
        if (reply) {
            for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
                 xcb_res_client_id_value_next(&ids)) {
                if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(ids.data) > 0) {
                    return *xcb_res_client_id_value_value(ids.data);
                }
            }
        }
    }
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
        c, xcb_get_property(c, false, owner, display.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
        return *static_cast<const quint32*>(xcb_get_property_value(pid.get()));
    }
    return 0;
}

void X11SelectionReader::read(quint64 requested, const QList<QByteArray>& targets) {
    Forms forms;
    if (requested == ownership && owner != XCB_WINDOW_NONE) {
        readForms(targets, forms, QDeadlineTimer(X11SelectionConnection::wholeReadMs));
    }
    // Emitted even when the request is outdated or was overtaken midway, so each call gets one
    // answer, possibly without forms.
    Q_EMIT formsRead(requested, forms, requested == ownership && ownerSilent);
    // Owner changes that came in during the conversions are handled only now, so the answer above
    // is still judged by the number it was read under.
    processEvents();
}

bool X11SelectionReader::readForms(const QList<QByteArray>& targets, Forms& forms, const QDeadlineTimer& whole,
                                   qsizetype limit) {
    for (const QByteArray& target : targets) {
        if (ownerSilent) {
            break;
        }
        // One byte past the limit tells a longer form without reading it.
        const X11SelectionConnection::Answer form =
            display.convert(clipboardAtom, display.atom(target), ownedSince, whole, limit > 0 ? limit + 1 : 0);
        if (form.superseded) {
            return false;
        }
        ownerSilent = form.timedOut;
        // With a limit of 4096, a form of 4096 bytes is kept and one of 4097 is left out; a limit
        // of 0 keeps every size.
        if (form.data && (limit == 0 || form.data->size() <= limit)) {
            forms.insert(target, *form.data);
        }
    }
    return true;
}
