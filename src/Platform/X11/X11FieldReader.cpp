/*
 * Answers a paste by asking the selection's owner for its target list, then for the first listed
 * choice of each wanted type. Owner changes waiting on the connection are drained into `held`
 * before a read settles on an ownership, and a time-out is noted there so the same ownership is
 * skipped next time. connectToDisplay() has to succeed first, since it interns the atom that the
 * reads convert first; start() then hooks up event handling and stop() unhooks it.
 */
#include "Platform/X11/X11FieldReader.h"

#include <algorithm>
#include <cstdlib>

X11FieldReader::X11FieldReader() {
    // A queued connection to a receiver on another thread needs the argument type of formsRead()
    // registered.
    qRegisterMetaType<X11FieldReader::Forms>();
}

X11FieldReader::~X11FieldReader() = default;

bool X11FieldReader::connectToDisplay() {
    if (!display.connectToDisplay({"CLIPBOARD", "PRIMARY"})) {
        return false;
    }
    targetsAtom = display.atom("TARGETS");
    return targetsAtom != XCB_ATOM_NONE;
}

void X11FieldReader::start() {
    display.watch(this, [this] { processEvents(); });
    processEvents();
}

void X11FieldReader::stop() {
    display.stopWatching();
}

// A change of owner is a new ownership, which has not yet failed to answer.
void X11FieldReader::processEvents() {
    while (xcb_xfixes_selection_notify_event_t* change = display.nextOwnerChange()) {
        Held& selection = held[change->selection];
        // The other subtypes tell that the owning window or client went away. They are stored as
        // window 0, so `current` is set but matches no real owner.
        const bool owned = change->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
        selection.current = Ownership{owned ? change->owner : quint32(XCB_WINDOW_NONE), change->selection_timestamp};
        selection.silent.reset();
        std::free(change);
    }
}

std::optional<X11FieldReader::Ownership> X11FieldReader::currentOwnership(xcb_atom_t selection) {
    xcb_connection_t* c = display.connection();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    // The server sent every owner change before its reply: the ownership known now is the owner's.
    processEvents();
    if (owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const std::optional<Ownership> known = held.value(selection).current;
    // An owner that took the selection before this reader watched it: its time is not known, and the server's current
    // time stands for it.
    return known && known->window == owner ? known : Ownership{owner, XCB_CURRENT_TIME};
}

void X11FieldReader::read(quint64 request, const QByteArray& selection, std::optional<Ownership> ownership,
                          const QList<QList<QByteArray>>& wanted) {
    Forms forms;
    const xcb_atom_t selected = display.atom(selection);
    processEvents();
    if (!ownership && selected != XCB_ATOM_NONE) {
        ownership = currentOwnership(selected);
    }
    if (ownership && ownership->window != XCB_WINDOW_NONE) {
        forms = readForms(selected, *ownership, wanted);
    }
    // Emitted on every path, even with no forms: the requester keeps its callback pending until
    // this number comes back.
    Q_EMIT formsRead(request, forms);
    processEvents();
}

X11FieldReader::Forms X11FieldReader::readForms(xcb_atom_t selection, const Ownership& ownership,
                                                const QList<QList<QByteArray>>& wanted) {
    // An empty `silent` equals no ownership. Window and time must both match, so the same window
    // taking the selection anew is asked again.
    if (held.value(selection).silent == ownership) {
        return {};
    }
    // One deadline spans the target list and all forms, so a long `wanted` cannot multiply the
    // wait.
    const QDeadlineTimer whole(X11SelectionConnection::wholeReadMs);
    const X11SelectionConnection::Answer list = display.convert(selection, targetsAtom, ownership.since, whole);
    const QList<QByteArray> offered = list.data ? display.atomNames(*list.data) : QList<QByteArray>();
    bool silent = list.timedOut;
    bool superseded = list.superseded;
    Forms forms;
    for (const QList<QByteArray>& alternatives : wanted) {
        if (silent || superseded) {
            break;
        }
        // The order of `alternatives` decides, not the owner's: for UTF8_STRING before STRING, an
        // owner listing STRING first is still asked for UTF8_STRING.
        const auto target = std::find_if(alternatives.cbegin(), alternatives.cend(),
                                         [&offered](const QByteArray& name) { return offered.contains(name); });
        if (target == alternatives.cend()) {
            continue;
        }
        const X11SelectionConnection::Answer form =
            display.convert(selection, display.atom(*target), ownership.since, whole);
        silent = form.timedOut;
        superseded = form.superseded;
        if (form.data) {
            forms.insert(*target, *form.data);
        }
    }
    // Forms read before the time-out are still returned.
    if (silent) {
        held[selection].silent = ownership;
    }
    // Read for an owner that is gone: the paste no longer stands.
    return superseded ? Forms() : forms;
}
