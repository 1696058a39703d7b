#pragma once

#include "AI/AISharingScope.h"
#include "AI/ChatTurn.h"
#include "AI/ModelConfiguration.h"

#include <QList>
#include <QString>
#include <QUuid>

// A question prepared for sending: what the consent sheet shows before anything leaves the
// machine, and everything the request needs, fixed when it was prepared.
struct ConversationSendRequest {
    QUuid id;
    AISharingScope scope;
    // As stored, for the consent sheet.
    QString model;
    qsizetype materialCount = 0;
    QUuid conversationID;
    qint64 generation = 0;
    ModelConfiguration configuration;
    // "" when none is saved.
    QString key;
    // Trimmed.
    QString question;
    QList<ChatTurn> history;
};
