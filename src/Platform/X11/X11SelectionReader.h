#pragma once

#include "Platform/PasteboardOwner.h"
#include "Platform/X11/X11SelectionConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>

// Reads the CLIPBOARD selection of other X clients for capture, over a connection of its own, on the thread it lives
// on, so that an owner that answers slowly or never holds up nobody but this reader; the program's own fields paste
// through another reader (X11FieldReader), so capture never waits behind them. Owner changes come from XFixes; each is
// one ownership, numbered in order, announced with the owner's process as the server (X-Resource) or the owner window
// tells it. An owner that does not answer within the answer time, or whose answers for one request run past its whole
// deadline, is asked nothing more until the selection changes owner, and a request is dropped as soon as a newer owner
// appears.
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
        // The owner window and the server time it took the selection: a read made elsewhere asks this ownership only.
        quint32 window = 0;
        quint32 since = 0;
        // The owner did not answer in time: it is asked nothing more.
        bool silent = false;
    };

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

Q_SIGNALS:
    void offered(const X11SelectionReader::Offer& offer);
    // `silent`: the owner did not answer in time, and is asked nothing more.
    void formsRead(quint64 ownership, const X11SelectionReader::Forms& forms, bool silent);

private:
    void processEvents();
    void handle(const xcb_xfixes_selection_notify_event_t& change);
    void announce();
    PasteboardOwner describeOwner();
    qint64 ownerProcess();
    // Reads the targets of the current owner into `forms` by the `whole` deadline, asking nothing once it failed to
    // answer; with `limit`, a form longer than that many bytes is left out as unreadable. False when a newer owner
    // arrived meanwhile.
    bool readForms(const QList<QByteArray>& targets, Forms& forms, const QDeadlineTimer& whole, qsizetype limit = 0);

    X11SelectionConnection display;
    QList<QByteArray> headerTargets;
    quint32 ownIdBase;
    quint32 ownIdMask;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;

    quint64 ownership = 0;
    xcb_window_t owner = XCB_WINDOW_NONE;
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    bool ownerSilent = false;
};

Q_DECLARE_METATYPE(X11SelectionReader::Offer)
