#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

class QObject;
class QSocketNotifier;

// A connection of its own to the display that reads other clients' selections, used on one thread only, so that an
// owner that answers slowly or never holds up nobody but that thread. Each answer must come within answerTimeoutMs,
// and each request (the reads made for one copy or one paste) ends at its whole deadline, however many pieces an owner
// hands over in time; a form is capped in size; a change of owner of the selection being read ends the read at once.
// Owner changes of the watched selections (XFixes) are kept for the user of the connection.
class X11SelectionConnection {
public:
    struct Answer {
        std::optional<QByteArray> data;
        // No answer in time, or the request's whole deadline passed: the owner is then skipped.
        bool timedOut = false;
        // A newer owner took the selection while waiting.
        bool superseded = false;
    };

    static constexpr int answerTimeoutMs = 1000;
    // What one request may take as a whole. A form of the size limit comes over in about a second, in about four
    // with every core busy; an owner that hands over its content slower than that is given up.
    static constexpr int wholeReadMs = 5000;
    // A form larger than this is not read: it counts as not on offer, and the transfer is abandoned.
    static constexpr qsizetype maximumFormBytes = 64 * 1024 * 1024;
    // Real programs offer fewer than a hundred targets; only the first this many of a list are named and offered.
    static constexpr qsizetype maximumTargets = 512;

    // `markerTargets` are looked for among every target an owner lists, wherever they stand (atomNames()).
    explicit X11SelectionConnection(QList<QByteArray> markerTargets = {});
    ~X11SelectionConnection();
    X11SelectionConnection(const X11SelectionConnection&) = delete;
    X11SelectionConnection& operator=(const X11SelectionConnection&) = delete;

    // Connects to the display and asks for the owner changes of `selections`; false without a display or XFixes.
    bool connectToDisplay(const QList<QByteArray>& selections);
    xcb_connection_t* connection() const { return c; }
    // The server names the process of a client (X-Resource 1.2).
    bool tellsClientProcesses() const { return clientProcesses; }
    // Calls `handle` from the event loop of the calling thread whenever events reach the connection, until
    // stopWatching(); `handle` takes them with nextOwnerChange().
    void watch(QObject* context, const std::function<void()>& handle);
    void stopWatching();
    // The next owner change of a watched selection: one kept while a read waited, else one waiting on the connection;
    // none when there is none. Other events are dropped. The caller frees it.
    xcb_xfixes_selection_notify_event_t* nextOwnerChange();
    // Asks the owner of `selection` (as of `time`) for `target`, waiting no longer than `whole`. With `prefixBytes`,
    // only that many bytes of the answer are read and the rest is left unread.
    Answer convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time, const QDeadlineTimer& whole,
                   qsizetype prefixBytes = 0);
    xcb_atom_t atom(const QByteArray& name);
    // The names of a TARGETS answer, as distinctAtoms() picks them with the markers, asked for together.
    QList<QByteArray> atomNames(const QByteArray& atomList);

    // The atoms of a TARGETS answer, each once, in order, without None: those of the first maximumTargets entries,
    // then the `markers` that stand further on. One pass over the whole list, a set lookup per entry.
    static QList<xcb_atom_t> distinctAtoms(const QByteArray& atomList, const QSet<xcb_atom_t>& markers = {});

private:
    Answer readProperty(xcb_atom_t selection, const QDeadlineTimer& whole, qsizetype prefixBytes);
    Answer readIncrementally(xcb_atom_t selection, quint32 announcedSize, const QDeadlineTimer& whole,
                             qsizetype prefixBytes);
    bool isOwnerChange(const xcb_generic_event_t* event) const;
    // The next event of a read of `selection` by `deadline`: owner changes are kept for later, and one of `selection`
    // ends the read (none, with `superseded` set).
    xcb_generic_event_t* nextEventOfRead(xcb_atom_t selection, const QDeadlineTimer& deadline, bool& superseded);
    // Moves later transfers to a property of their own, so that an owner left behind (over the size limit, silent or
    // superseded), which may still write its answer or its pieces, cannot mix them into the next answer.
    void abandonTransfer();
    xcb_generic_event_t* nextEvent(const QDeadlineTimer& deadline);

    QList<QByteArray> markerTargets;
    QSet<xcb_atom_t> markerAtoms;
    QSet<xcb_atom_t> watched;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    uint8_t xfixesEventBase = 0;
    bool clientProcesses = false;
    xcb_atom_t incrAtom = XCB_ATOM_NONE;
    xcb_atom_t propertyAtom = XCB_ATOM_NONE;
    int abandonedTransfers = 0;
    QHash<QByteArray, xcb_atom_t> atoms;
    QHash<xcb_atom_t, QByteArray> names;
    // Owner changes seen while waiting for an answer, handed out once the wait is over.
    QList<xcb_generic_event_t*> stashed;
    QSocketNotifier* notifier = nullptr;
};
