import QtQuick
import Quillfen

// Copy, Paste Back and Save as Card under one answer; the whole row waits while one of them runs.
Row {
    id: bar

    property ConversationViewModel viewModel
    property string answerID

    function tr(key) {
        return Language.table.string(key);
    }

    readonly property bool pending: viewModel !== null && viewModel.pendingAnswerIDs.indexOf(answerID) >= 0
    readonly property bool saved: viewModel !== null && viewModel.savedAnswerIDs.indexOf(answerID) >= 0

    spacing: 16
    enabled: !pending

    AnswerActionButton {
        objectName: "copyAnswer"
        symbol: "doc.on.doc"
        label: bar.tr("Copy")
        tooltip: bar.tr("Copy Answer")
        Accessible.name: bar.tr("Copy Answer")
        onClicked: bar.viewModel.perform(0, bar.answerID)
    }

    AnswerActionButton {
        objectName: "pasteBack"
        symbol: "arrowshape.turn.up.left"
        label: bar.tr("Paste Back")
        tooltip: bar.tr("Paste the answer into the app you were using.")
        Accessible.name: bar.tr("Paste Back")
        onClicked: bar.viewModel.perform(1, bar.answerID)
    }

    AnswerActionButton {
        objectName: "saveAnswer"
        enabled: !bar.saved
        symbol: bar.saved ? "checkmark" : "plus.rectangle.on.rectangle"
        label: bar.saved ? bar.tr("Saved as Card") : bar.tr("Save as Card")
        tooltip: bar.tr("Save the answer as a new text card.")
        Accessible.name: label
        onClicked: bar.viewModel.perform(2, bar.answerID)
    }
}
