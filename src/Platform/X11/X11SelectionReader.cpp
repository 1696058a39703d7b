#include "Platform/X11/X11SelectionReader.h"

#include "Platform/X11/ProcessInfo.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <poll.h>
#include <xcb/res.h>
#include <xcb/xfixes.h>

namespace {

// One 32-bit unit beyond the form limit tells a form over it; the server deletes a property only when all was read.
constexpr quint32 limitUnits = quint32(X11SelectionReader::maximumFormBytes / 4 + 1);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// How often a wait looks up from the socket to see whether the thread is asked to end.
constexpr int waitSliceMs = 50;

} // namespace

X11SelectionReader::X11SelectionReader(QList<QByteArray> headerTargets, QList<QByteArray> markerTargets,
                                       quint32 ownIdBase, quint32 ownIdMask)
    : headerTargets(std::move(headerTargets)), markerTargets(std::move(markerTargets)), ownIdBase(ownIdBase),
      ownIdMask(ownIdMask) {
    qRegisterMetaType<X11SelectionReader::Offer>();
    qRegisterMetaType<X11SelectionReader::Forms>();
}

X11SelectionReader::~X11SelectionReader() {
    for (xcb_generic_event_t* event : std::as_const(stashed)) {
        std::free(event);
    }
    if (connection) {
        xcb_disconnect(connection);
    }
}

bool X11SelectionReader::connectToDisplay() {
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        return false;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        return false;
    }
    xfixesEventBase = xfixes->first_event;
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 1, 0), nullptr));
    if (const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection, &xcb_res_id); res && res->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
        tellsClientProcesses =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
    clipboardAtom = atom("CLIPBOARD");
    targetsAtom = atom("TARGETS");
    incrAtom = atom("INCR");
    propertyAtom = atom("QUILLFEN_CLIPBOARD");
    // Atoms are the server's: an owner listing a marker lists this very number, whatever else it lists.
    for (const QByteArray& marker : std::as_const(markerTargets)) {
        if (const xcb_atom_t a = atom(marker); a != XCB_ATOM_NONE) {
            markerAtoms.insert(a);
        }
    }
    // Checked, so the server has taken the request before this returns: a copy made on another
    // connection right after (the program's own, at start) is then announced too.
    const xcb_void_cookie_t selected = xcb_xfixes_select_selection_input_checked(
        connection, window, clipboardAtom,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
        std::free(error);
        return false;
    }
    return clipboardAtom != XCB_ATOM_NONE && !xcb_connection_has_error(connection);
}

void X11SelectionReader::start() {
    notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11SelectionReader::processEvents);
    processEvents();
}

void X11SelectionReader::stop() {
    delete notifier;
    notifier = nullptr;
}

void X11SelectionReader::processEvents() {
    while (xcb_generic_event_t* event = stashed.isEmpty() ? xcb_poll_for_event(connection) : stashed.takeFirst()) {
        handle(event);
        std::free(event);
    }
}

bool X11SelectionReader::isOwnerChange(const xcb_generic_event_t* event) const {
    return (event->response_type & 0x7f) == int(xfixesEventBase) + int(XCB_XFIXES_SELECTION_NOTIFY) &&
           reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection == clipboardAtom;
}

void X11SelectionReader::handle(xcb_generic_event_t* event) {
    if (!isOwnerChange(event)) {
        return;
    }
    const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    ++ownership;
    owner = change->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? change->owner
                                                                              : xcb_window_t(XCB_WINDOW_NONE);
    ownedSince = change->selection_timestamp;
    ownerSilent = false;
    announce();
}

void X11SelectionReader::announce() {
    Offer offer;
    offer.ownership = ownership;
    offer.empty = owner == XCB_WINDOW_NONE;
    offer.own = !offer.empty && (owner & ~ownIdMask) == (ownIdBase & ~ownIdMask);
    if (!offer.empty && !offer.own) {
        offer.owner = describeOwner();
        // The whole list, up to the form limit, so that a marker far down it is seen; a longer list is not read and
        // the offer has no types to take.
        const Answer targets = convert(targetsAtom);
        if (targets.superseded) {
            return;
        }
        ownerSilent = targets.timedOut;
        if (targets.data) {
            offer.targets = atomNames(*targets.data);
        }
        QList<QByteArray> header;
        std::copy_if(headerTargets.cbegin(), headerTargets.cend(), std::back_inserter(header),
                     [&offer](const QByteArray& target) { return offer.targets.contains(target); });
        if (!readForms(header, offer.forms, maximumHeaderFormBytes)) {
            return;
        }
    }
    Q_EMIT offered(offer);
}

// Read before anything else: a command that leaves its copy to a background process of its own ends at once.
PasteboardOwner X11SelectionReader::describeOwner() {
    PasteboardOwner described;
    if (qint64 pid = ownerProcess(); pid > 0) {
        described.processes = ProcessInfo::lineage(pid);
        if (described.processes.isEmpty()) {
            pid = ProcessInfo::leftInStead(pid);
            described.processes = ProcessInfo::lineage(pid);
        }
        if (!described.processes.isEmpty()) {
            described.names = ProcessInfo::executableNames(pid);
            return described;
        }
    }
    Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, owner, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (wmClass && wmClass->type == XCB_ATOM_STRING) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                               xcb_get_property_value_length(wmClass.get()));
        const QList<QByteArray> parts = value.split('\0');
        described.instance = QString::fromLocal8Bit(parts.value(0));
        described.windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    return described;
}

// The owner's process as the server knows it from the connection, else as its window names it; 0 when neither tells.
qint64 X11SelectionReader::ownerProcess() {
    if (tellsClientProcesses) {
        const xcb_res_client_id_spec_t spec{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> reply(
            xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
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
        connection, xcb_get_property(connection, false, owner, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
        return *static_cast<const quint32*>(xcb_get_property_value(pid.get()));
    }
    return 0;
}

void X11SelectionReader::read(quint64 requested, const QList<QByteArray>& targets) {
    Forms forms;
    if (requested == ownership && owner != XCB_WINDOW_NONE) {
        readForms(targets, forms);
    }
    Q_EMIT formsRead(requested, forms);
    processEvents();
}

void X11SelectionReader::readPrimary(quint64 request, const QList<QList<QByteArray>>& wanted) {
    Forms forms;
    Reply<xcb_get_selection_owner_reply_t> holder(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr));
    if (holder && holder->owner != XCB_WINDOW_NONE) {
        // No timestamp of the ownership is known; a change of owner meanwhile hands over the newer owner's selection,
        // which is what a click made then would paste.
        const Answer list = convert(XCB_ATOM_PRIMARY, targetsAtom, XCB_CURRENT_TIME);
        const QList<QByteArray> offered = list.data ? atomNames(*list.data) : QList<QByteArray>();
        bool silent = list.timedOut;
        for (const QList<QByteArray>& alternatives : wanted) {
            const auto target = std::find_if(alternatives.cbegin(), alternatives.cend(),
                                             [&offered](const QByteArray& name) { return offered.contains(name); });
            if (silent || target == alternatives.cend()) {
                continue;
            }
            const Answer form = convert(XCB_ATOM_PRIMARY, atom(*target), XCB_CURRENT_TIME);
            silent = form.timedOut;
            if (form.data) {
                forms.insert(*target, *form.data);
            }
        }
    }
    Q_EMIT primaryRead(request, forms);
    processEvents();
}

// Reads the targets of the current owner into `forms`, asking nothing once it failed to answer; false when a newer
// owner arrived meanwhile.
bool X11SelectionReader::readForms(const QList<QByteArray>& targets, Forms& forms, qsizetype limit) {
    for (const QByteArray& target : targets) {
        if (ownerSilent) {
            break;
        }
        // One byte past the limit tells a longer form without reading it.
        const Answer form = convert(atom(target), limit > 0 ? limit + 1 : 0);
        if (form.superseded) {
            return false;
        }
        ownerSilent = form.timedOut;
        if (form.data && (limit == 0 || form.data->size() <= limit)) {
            forms.insert(target, *form.data);
        }
    }
    return true;
}

bool X11SelectionReader::supersedes(xcb_generic_event_t* event, xcb_atom_t selection) {
    if (!isOwnerChange(event)) {
        return false;
    }
    stashed.append(event);
    if (selection != clipboardAtom) {
        return false;
    }
    abandonTransfer();
    return true;
}

X11SelectionReader::Answer X11SelectionReader::convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time,
                                                       qsizetype prefixBytes) {
    if (target == XCB_ATOM_NONE) {
        return {};
    }
    // The time of the ownership: should the selection change owner meanwhile, the server refuses the request rather
    // than hand over the newer owner's content.
    xcb_convert_selection(connection, window, selection, target, propertyAtom, time);
    xcb_flush(connection);
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (xcb_generic_event_t* event = nextEvent(deadline)) {
        if (supersedes(event, selection)) {
            return {std::nullopt, false, true};
        }
        if (isOwnerChange(event)) {
            continue;
        }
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
            return readProperty(selection, prefixBytes);
        }
    }
    abandonTransfer();
    return {std::nullopt, true, false};
}

X11SelectionReader::Answer X11SelectionReader::readProperty(xcb_atom_t selection, qsizetype prefixBytes) {
    const quint32 units = prefixBytes > 0 ? quint32((prefixBytes + 3) / 4) : limitUnits;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, true, window, propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
        nullptr));
    if (!reply) {
        return {};
    }
    if (reply->type == incrAtom) {
        quint32 announced = 0;
        if (xcb_get_property_value_length(reply.get()) >= int(sizeof(announced))) {
            std::memcpy(&announced, xcb_get_property_value(reply.get()), sizeof(announced));
        }
        return readIncrementally(selection, announced, prefixBytes);
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (prefixBytes > 0) {
        // The server deletes a property only once it was read to the end.
        if (reply->bytes_after > 0) {
            xcb_delete_property(connection, window, propertyAtom);
        }
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return {QByteArray(bytes, std::min<qsizetype>(length, prefixBytes)), false, false};
    }
    if (reply->bytes_after > 0 || length > maximumFormBytes) {
        xcb_delete_property(connection, window, propertyAtom);
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return {QByteArray(bytes, length), false, false};
}

void X11SelectionReader::abandonTransfer() {
    propertyAtom = atom("QUILLFEN_CLIPBOARD_" + QByteArray::number(++abandonedTransfers));
}

// The owner hands large content over in pieces, each put on the property once the last was taken; an empty piece
// ends it. Deleting the property (done by reading it) asked for the first.
X11SelectionReader::Answer X11SelectionReader::readIncrementally(xcb_atom_t selection, quint32 announcedSize,
                                                                 qsizetype prefixBytes) {
    // The announced size is a lower bound.
    if (prefixBytes == 0 && announcedSize > quint32(maximumFormBytes)) {
        abandonTransfer();
        return {};
    }
    QByteArray content;
    QDeadlineTimer deadline(answerTimeoutMs);
    while (xcb_generic_event_t* event = nextEvent(deadline)) {
        if (supersedes(event, selection)) {
            return {std::nullopt, false, true};
        }
        if (isOwnerChange(event)) {
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const bool piece = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == window &&
                           notify->atom == propertyAtom && notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!piece) {
            continue;
        }
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, true, window, propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, limitUnits),
            nullptr));
        if (!reply) {
            return {};
        }
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0 && reply->bytes_after == 0) {
            return {content, false, false};
        }
        if (prefixBytes > 0 && content.size() + length >= prefixBytes) {
            content.append(static_cast<const char*>(xcb_get_property_value(reply.get())), prefixBytes - content.size());
            abandonTransfer();
            return {content, false, false};
        }
        if (reply->bytes_after > 0 || content.size() + length > maximumFormBytes) {
            abandonTransfer();
            return {};
        }
        content.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        deadline.setRemainingTime(answerTimeoutMs);
    }
    abandonTransfer();
    return {std::nullopt, true, false};
}

// The next event, waiting until `deadline` at most; none at the deadline, when the connection broke or when the thread
// is asked to end.
xcb_generic_event_t* X11SelectionReader::nextEvent(const QDeadlineTimer& deadline) {
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            return event;
        }
        const qint64 left = deadline.remainingTime();
        if (xcb_connection_has_error(connection) || left <= 0 || QThread::currentThread()->isInterruptionRequested()) {
            return nullptr;
        }
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&socket, 1, int(std::min<qint64>(left, waitSliceMs)));
    }
}

xcb_atom_t X11SelectionReader::atom(const QByteArray& name) {
    if (const auto known = atoms.constFind(name); known != atoms.cend()) {
        return *known;
    }
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.constData()), nullptr));
    const xcb_atom_t interned = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (interned != XCB_ATOM_NONE) {
        atoms.insert(name, interned);
        names.insert(interned, name);
    }
    return interned;
}

QList<xcb_atom_t> X11SelectionReader::distinctAtoms(const QByteArray& atomList, const QSet<xcb_atom_t>& markers) {
    const qsizetype total = atomList.size() / qsizetype(sizeof(xcb_atom_t));
    const qsizetype named = std::min(total, maximumTargets);
    QList<xcb_atom_t> atoms;
    QSet<xcb_atom_t> seen;
    atoms.reserve(named + markers.size());
    seen.reserve(named + markers.size());
    for (qsizetype i = 0; i < total; ++i) {
        xcb_atom_t a = XCB_ATOM_NONE;
        std::memcpy(&a, atomList.constData() + i * qsizetype(sizeof(xcb_atom_t)), sizeof(xcb_atom_t));
        if (a != XCB_ATOM_NONE && (i < named || markers.contains(a)) && !seen.contains(a)) {
            seen.insert(a);
            atoms.append(a);
        }
    }
    return atoms;
}

// The names of a list of atoms (a TARGETS answer), asked for together.
QList<QByteArray> X11SelectionReader::atomNames(const QByteArray& atomList) {
    const QList<xcb_atom_t> list = distinctAtoms(atomList, markerAtoms);
    QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (const xcb_atom_t a : list) {
        if (!names.contains(a)) {
            asked.append({a, xcb_get_atom_name(connection, a)});
        }
    }
    for (const auto& [a, cookie] : std::as_const(asked)) {
        Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection, cookie, nullptr));
        if (reply) {
            const QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
            names.insert(a, name);
            atoms.insert(name, a);
        }
    }
    QList<QByteArray> result;
    result.reserve(list.size());
    for (const xcb_atom_t a : list) {
        if (const auto name = names.constFind(a); name != names.cend()) {
            result.append(*name);
        }
    }
    return result;
}
