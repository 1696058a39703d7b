#pragma once

#include "AI/ConversationResultAction.h"

#include <QSet>
#include <QString>
#include <QUuid>

// Per window: which answers have an action running and which were saved as a clip. Never stored,
// so a new window starts with nothing saved.
struct ConversationResultActionState {
    QSet<QUuid> savedAnswerIDs;
    QSet<QUuid> pendingAnswerIDs;

    bool operator==(const ConversationResultActionState&) const = default;

    // True when the action may start: the answer is not blank, has no action running, and is not
    // being saved a second time. The answer is then pending.
    bool begin(ConversationResultAction action, const QUuid& answerID, const QString& answer);
    // Clears the pending mark; a successful save marks the answer saved.
    void finish(ConversationResultAction action, const QUuid& answerID, bool succeeded);
};
