#pragma once

#include "Models/ClipItem.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <optional>

// The clips of one "Paste in Sequence" and the position of the next one. Each paste of the queue
// takes a ticket; only the ticket of the current queue, position and dispatch may move the queue
// on, so a paste that completes after the queue was ended or restarted changes nothing.
// Main thread only.
class PasteQueueSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(bool isDispatching READ isDispatching NOTIFY isDispatchingChanged)
public:
    struct Ticket {
        QUuid sessionID;
        int index = 0;
        ClipItem item;

        bool operator==(const Ticket&) const = default;
    };

    using QObject::QObject;

    // A new queue of these clips (none: the empty queue), at its first clip.
    void start(const QList<ClipItem>& items);

    const QList<ClipItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int index() const { return m_index; }
    bool isDispatching() const { return m_isDispatching; }
    // Clips present and every one of them pasted.
    bool isDone() const { return !m_items.isEmpty() && m_index >= count(); }
    // Clips present and some not yet pasted.
    bool hasPending() const { return m_index < count(); }

    // The clip at the position; none once every clip was pasted.
    std::optional<ClipItem> currentItem() const;

    // None while a paste is in flight or when no clip is left.
    std::optional<Ticket> beginDispatch();
    // Accepts only the ticket of the dispatch in flight; a submitted paste moves on to the next clip,
    // a failed one keeps the clip current. Answers whether the ticket was accepted.
    bool complete(const Ticket& ticket, bool submitted);

    void skip();
    void goBack();
    // Reverses the clips not yet pasted; the pasted ones keep their places.
    void reverseRemaining();

Q_SIGNALS:
    void itemsChanged();
    void indexChanged();
    void isDispatchingChanged();

private:
    void setIndex(int value);
    void setDispatching(bool value);

    QList<ClipItem> m_items;
    int m_index = 0;
    bool m_isDispatching = false;
    QUuid sessionID = QUuid::createUuid();
};
