#pragma once

#include <QString>
#include <QUuid>

// One answered exchange of a conversation.
struct ChatTurn {
    QUuid id;
    QString question;
    // As the service returned it.
    QString answer;

    bool operator==(const ChatTurn&) const = default;
};
