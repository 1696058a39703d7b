/*
 * Checks the bookkeeping that decides whether copy, paste or save may start on an answer. begin
 * either refuses or marks the answer as pending, and finish clears that mark and, for a successful
 * save, remembers the answer as saved. The state is keyed by answer id, so answers do not block
 * one another.
 */
#include "AI/ConversationResultActionState.h"
#include "Support/TestRegistry.h"

#include <QTest>

class ConversationResultActionStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blankAnswersHaveNoActions() {
        ConversationResultActionState state;
        // A refused begin must leave no trace, hence the comparison with a fresh state.
        QVERIFY(!state.begin(ConversationResultAction::copy, QUuid::createUuid(), QStringLiteral(" \n\t ")));
        QCOMPARE(state, ConversationResultActionState{});
    }

    void oneActionAtATimePerAnswer() {
        ConversationResultActionState state;
        const QUuid answer = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        QVERIFY(state.begin(ConversationResultAction::paste, answer, QStringLiteral("text")));
        for (const auto action :
             {ConversationResultAction::copy, ConversationResultAction::paste, ConversationResultAction::save}) {
            // The pending paste blocks the other kinds of action too, not just a second paste.
            QVERIFY(!state.begin(action, answer, QStringLiteral("text")));
        }
        QVERIFY(state.begin(ConversationResultAction::save, other, QStringLiteral("other")));
        // A successful paste frees its answer but does not count as saved; the save on the other
        // answer stays pending.
        state.finish(ConversationResultAction::paste, answer, true);
        QCOMPARE(state.pendingAnswerIDs, QSet<QUuid>{other});
        QVERIFY(state.savedAnswerIDs.isEmpty());
    }

    void anAnswerIsSavedOnceButCopiedAgain() {
        ConversationResultActionState state;
        const QUuid answer = QUuid::createUuid();
        QVERIFY(state.begin(ConversationResultAction::save, answer, QStringLiteral("text")));
        // A failed save leaves the answer unsaved, so the retry below is accepted.
        state.finish(ConversationResultAction::save, answer, false);
        QVERIFY(state.savedAnswerIDs.isEmpty());
        QVERIFY(state.begin(ConversationResultAction::save, answer, QStringLiteral("text")));
        state.finish(ConversationResultAction::save, answer, true);
        QCOMPARE(state.savedAnswerIDs, QSet<QUuid>{answer});

        QVERIFY(!state.begin(ConversationResultAction::save, answer, QStringLiteral("text")));
        QVERIFY(state.begin(ConversationResultAction::copy, answer, QStringLiteral("text")));
        // A failed copy releases the answer for the next action and leaves the earlier save on
        // record.
        state.finish(ConversationResultAction::copy, answer, false);
        QVERIFY(state.begin(ConversationResultAction::paste, answer, QStringLiteral("text")));
        QCOMPARE(state.savedAnswerIDs, QSet<QUuid>{answer});
    }

    void finishingWhatIsNotPendingChangesNothing() {
        ConversationResultActionState state;
        // Without a matching begin, even a reported success must not mark the answer as saved.
        state.finish(ConversationResultAction::save, QUuid::createUuid(), true);
        QCOMPARE(state, ConversationResultActionState{});
    }
};

QUILLFEN_TEST(ConversationResultActionStateTest)
#include "ConversationResultActionStateTest.moc"
