#pragma once

#include "Platform/X11/X11SelectionConnection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

// Reads another client's CLIPBOARD or PRIMARY selection for a paste into the program's own text fields, over a
// connection and on a thread of its own, so that capture never waits behind a paste and a paste never waits behind
// capture. Each paste is one request, under the connection's limits (an answer within the answer time, the whole
// within its deadline). An ownership (owner window and the time it took the selection) that did not answer in time is
// remembered, one per selection, and asked nothing more until the selection changes owner: a click after a click on
// a frozen owner's selection is answered at once.
class X11FieldReader : public QObject {
    Q_OBJECT
public:
    using Forms = QHash<QByteArray, QByteArray>;

    // One ownership of a selection.
    struct Ownership {
        quint32 window = 0;
        quint32 since = 0;
        bool operator==(const Ownership&) const = default;
    };

    X11FieldReader();
    ~X11FieldReader() override;

    // Connects to the display and asks for the owner changes of both selections; false without a display or XFixes.
    // Call before the reader moves to its thread.
    bool connectToDisplay();
    // Starts handling the connection's events; on the reader's thread.
    void start();
    // Stops handling them; on the reader's thread, before it ends.
    void stop();
    // Reads, of each list of `wanted` targets (best first), the first that the owner of `selection` lists among its
    // first targets, and answers with formsRead(). With `ownership` (the clipboard's, as capture announced it) only
    // that ownership is read; without, the selection's current owner.
    void read(quint64 request, const QByteArray& selection, std::optional<Ownership> ownership,
              const QList<QList<QByteArray>>& wanted);

Q_SIGNALS:
    void formsRead(quint64 request, const X11FieldReader::Forms& forms);

private:
    // What the reader knows of one selection.
    struct Held {
        // The current ownership, once an owner change told it.
        std::optional<Ownership> current;
        // The ownership that did not answer in time.
        std::optional<Ownership> silent;
    };

    void processEvents();
    // The ownership of `selection` now; none when nobody holds it.
    std::optional<Ownership> currentOwnership(xcb_atom_t selection);
    Forms readForms(xcb_atom_t selection, const Ownership& ownership, const QList<QList<QByteArray>>& wanted);

    X11SelectionConnection display;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    QHash<xcb_atom_t, Held> held;
};
