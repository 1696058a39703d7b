/*
 * Steps through a list of clips, one dispatch at a time. beginDispatch() sets the dispatching flag
 * and complete() clears it; in between, skip(), goBack() and reverseRemaining() do nothing, so the
 * ticket's index keeps pointing at its clip. start() alone overrides a running dispatch.
 */
#include "Monitor/PasteQueueSession.h"

#include <algorithm>

void PasteQueueSession::start(const QList<ClipItem>& items) {
    // A fresh ID even for the same clips makes tickets of the earlier run invalid.
    sessionID = QUuid::createUuid();
    const bool itemsDiffer = items != m_items;
    m_items = items;
    setIndex(0);
    setDispatching(false);
    if (itemsDiffer) {
        Q_EMIT itemsChanged();
    }
}

std::optional<ClipItem> PasteQueueSession::currentItem() const {
    if (m_index < 0 || m_index >= count()) {
        return std::nullopt;
    }
    return m_items.at(m_index);
}

std::optional<PasteQueueSession::Ticket> PasteQueueSession::beginDispatch() {
    const std::optional<ClipItem> item = currentItem();
    if (m_isDispatching || !item) {
        return std::nullopt;
    }
    setDispatching(true);
    return Ticket{sessionID, m_index, *item};
}

bool PasteQueueSession::complete(const Ticket& ticket, bool submitted) {
    if (ticket.sessionID != sessionID || ticket.index != m_index || !m_isDispatching) {
        return false;
    }
    setDispatching(false);
    if (submitted) {
        // After the last of 3 clips the index becomes 3, equal to the count, and currentItem()
        // gives none.
        setIndex(m_index + 1);
    }
    return true;
}

void PasteQueueSession::skip() {
    if (currentItem() && !m_isDispatching) {
        setIndex(m_index + 1);
    }
}

void PasteQueueSession::goBack() {
    if (m_index >= 1 && !m_isDispatching) {
        setIndex(m_index - 1);
    }
}

void PasteQueueSession::reverseRemaining() {
    if (!currentItem() || m_isDispatching) {
        return;
    }
    if (count() - m_index < 2) {
        return;
    }
    // With A, B, C, D at index 1 the list becomes A, D, C, B, so D is now current.
    std::reverse(m_items.begin() + m_index, m_items.end());
    Q_EMIT itemsChanged();
}

void PasteQueueSession::setIndex(int value) {
    if (value == m_index) {
        return;
    }
    m_index = value;
    Q_EMIT indexChanged();
}

void PasteQueueSession::setDispatching(bool value) {
    if (value == m_isDispatching) {
        return;
    }
    m_isDispatching = value;
    Q_EMIT isDispatchingChanged();
}
