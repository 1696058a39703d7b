#pragma once

#include "Platform/PasteboardOwner.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <optional>
#include <xcb/xcb.h>

class QSocketNotifier;

// Reads the CLIPBOARD selection of other X clients over a connection of its own, on the thread it lives on, so that an
// owner that answers slowly or never holds up nobody but this reader. Owner changes come from XFixes; each is one
// ownership, numbered in order, announced with the owner's process as the server (X-Resource) or the owner window
// tells it. An owner that does not answer within answerTimeoutMs is asked nothing more until the selection changes
// owner, and a request is dropped as soon as a newer owner appears. The PRIMARY selection is read on request only,
// under the same limits.
class X11SelectionReader : public QObject {
    Q_OBJECT
public:
    using Forms = QHash<QByteArray, QByteArray>;

    // What one ownership offers: the owner's targets and the forms read with them.
    struct Offer {
        quint64 ownership = 0;
        // The owner is a window of this process (its Qt connection), or there is no owner.
        bool own = false;
        bool empty = false;
        QList<QByteArray> targets;
        Forms forms;
        // The program behind the owner window, as far as the server and /proc tell.
        PasteboardOwner owner;
    };

    static constexpr int answerTimeoutMs = 1000;
    // A form larger than this is not read: it counts as not on offer, and the transfer is abandoned.
    static constexpr qsizetype maximumFormBytes = 64 * 1024 * 1024;
    // Real programs offer fewer than a hundred targets; only the first this many of a list are named and offered.
    static constexpr qsizetype maximumTargets = 512;
    // A header form (a marker's value) longer than this is not read: it counts as listed but unreadable.
    static constexpr qsizetype maximumHeaderFormBytes = 4096;

    // `markerTargets` are looked for among every target an owner lists, wherever they stand, and offered with the
    // first targets; those of them in `headerTargets` are read together with the target list, before an offer is
    // announced. Windows made by the connection whose resource ids are `ownIdBase` under `ownIdMask` are this
    // process's own.
    X11SelectionReader(QList<QByteArray> headerTargets, QList<QByteArray> markerTargets, quint32 ownIdBase,
                       quint32 ownIdMask);
    ~X11SelectionReader() override;

    // Connects to the display and asks for owner changes; false without a display or XFixes. Call before the reader
    // moves to its thread.
    bool connectToDisplay();
    // Starts handling the connection's events; on the reader's thread.
    void start();
    // Stops handling them; on the reader's thread, before it ends.
    void stop();
    // Reads `targets` while `ownership` lasts and answers with formsRead(), with what could be read.
    void read(quint64 ownership, const QList<QByteArray>& targets);
    // Reads, of each list of `wanted` targets (best first), the first that the PRIMARY selection's owner lists among
    // its first maximumTargets, and answers with primaryRead(): at most answerTimeoutMs per answer, nothing more asked
    // of an owner once it failed to answer.
    void readPrimary(quint64 request, const QList<QList<QByteArray>>& wanted);

    // The atoms of a TARGETS answer, each once, in order, without None: those of the first maximumTargets entries,
    // then the `markers` that stand further on. One pass over the whole list, a set lookup per entry.
    static QList<xcb_atom_t> distinctAtoms(const QByteArray& atomList, const QSet<xcb_atom_t>& markers = {});

Q_SIGNALS:
    void offered(const X11SelectionReader::Offer& offer);
    void formsRead(quint64 ownership, const X11SelectionReader::Forms& forms);
    void primaryRead(quint64 request, const X11SelectionReader::Forms& forms);

private:
    struct Answer {
        std::optional<QByteArray> data;
        // No answer in time (the owner is then skipped), or a newer owner arrived while waiting.
        bool timedOut = false;
        bool superseded = false;
    };

    void processEvents();
    void handle(xcb_generic_event_t* event);
    void announce();
    PasteboardOwner describeOwner();
    qint64 ownerProcess();
    // With `limit`, a form longer than that many bytes is left out as unreadable.
    bool readForms(const QList<QByteArray>& targets, Forms& forms, qsizetype limit = 0);
    // Asks the owner of `selection` (as of `time`) for `target`. With `prefixBytes`, only that many bytes of the answer
    // are read and the rest is left unread. Only a read of CLIPBOARD is superseded by its change of owner.
    Answer convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time, qsizetype prefixBytes = 0);
    Answer convert(xcb_atom_t target, qsizetype prefixBytes = 0) {
        return convert(clipboardAtom, target, ownedSince, prefixBytes);
    }
    Answer readProperty(xcb_atom_t selection, qsizetype prefixBytes);
    Answer readIncrementally(xcb_atom_t selection, quint32 announcedSize, qsizetype prefixBytes);
    // An owner change that ends the wait for an answer from the owner of `selection`; any owner change is kept for
    // later.
    bool supersedes(xcb_generic_event_t* event, xcb_atom_t selection);
    // Moves later transfers to a property of their own, so that an owner left behind (over the size limit, silent or
    // superseded), which may still write its answer or its pieces, cannot mix them into the next answer.
    void abandonTransfer();
    xcb_generic_event_t* nextEvent(const QDeadlineTimer& deadline);
    bool isOwnerChange(const xcb_generic_event_t* event) const;
    xcb_atom_t atom(const QByteArray& name);
    QList<QByteArray> atomNames(const QByteArray& atomList);

    QList<QByteArray> headerTargets;
    QList<QByteArray> markerTargets;
    QSet<xcb_atom_t> markerAtoms;
    quint32 ownIdBase;
    quint32 ownIdMask;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    uint8_t xfixesEventBase = 0;
    // The server names the process of a client (X-Resource 1.2).
    bool tellsClientProcesses = false;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    xcb_atom_t incrAtom = XCB_ATOM_NONE;
    xcb_atom_t propertyAtom = XCB_ATOM_NONE;
    int abandonedTransfers = 0;
    QHash<QByteArray, xcb_atom_t> atoms;
    QHash<xcb_atom_t, QByteArray> names;
    QSocketNotifier* notifier = nullptr;
    // Owner changes seen while waiting for an answer, handled once the wait is over.
    QList<xcb_generic_event_t*> stashed;

    quint64 ownership = 0;
    xcb_window_t owner = XCB_WINDOW_NONE;
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    bool ownerSilent = false;
};

Q_DECLARE_METATYPE(X11SelectionReader::Offer)
