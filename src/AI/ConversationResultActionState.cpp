/*
 * Guards the actions on an answer: begin() marks it pending and finish() releases it, so a second
 * action of any kind is refused in between.
 */
#include "AI/ConversationResultActionState.h"

bool ConversationResultActionState::begin(ConversationResultAction action, const QUuid& answerID,
                                          const QString& answer) {
    if (answer.trimmed().isEmpty() || pendingAnswerIDs.contains(answerID) ||
        (action == ConversationResultAction::save && savedAnswerIDs.contains(answerID))) {
        return false;
    }
    pendingAnswerIDs.insert(answerID);
    return true;
}

void ConversationResultActionState::finish(ConversationResultAction action, const QUuid& answerID, bool succeeded) {
    // Without a matching begin() the call has no effect, so a stray or repeated finish cannot mark
    // an answer saved.
    if (!pendingAnswerIDs.remove(answerID)) {
        return;
    }
    if (succeeded && action == ConversationResultAction::save) {
        // A failed save is not recorded, so it can be tried again.
        savedAnswerIDs.insert(answerID);
    }
}
