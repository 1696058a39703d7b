import QtQuick
import QtQuick.Controls
import Quillfen

// Questions and answers, oldest first, each answer with its action bar; the question in flight
// with a spinner. Follows the newest turn.
ScrollView {
    id: transcript

    property ConversationViewModel viewModel
    property real columnWidth: 620

    function scrollToEnd() {
        const flick = transcript.contentItem;
        flick.contentY = Math.max(0, flick.contentHeight - flick.height);
    }

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    Connections {
        target: transcript.viewModel
        function onTurnsChanged() {
            Qt.callLater(transcript.scrollToEnd);
        }
        function onSendingChanged() {
            Qt.callLater(transcript.scrollToEnd);
        }
    }

    Item {
        width: transcript.availableWidth
        implicitHeight: turnsColumn.implicitHeight + 48

        Column {
            id: turnsColumn
            y: 24
            width: transcript.columnWidth
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20

            Repeater {
                model: transcript.viewModel ? transcript.viewModel.turns : []

                Column {
                    id: turn
                    required property var modelData
                    width: turnsColumn.width
                    spacing: 20

                    QuestionBubble {
                        anchors.right: parent.right
                        maximumWidth: turn.width
                        text: turn.modelData.question
                        selectable: true
                    }

                    Column {
                        width: turn.width
                        spacing: 9

                        PlainTextView {
                            objectName: "answer"
                            width: parent.width
                            text: turn.modelData.answer
                            font: QuillfenTypography.body
                        }

                        ConversationAnswerActionBar {
                            visible: turn.modelData.showsActions
                            viewModel: transcript.viewModel
                            answerID: turn.modelData.id
                            topPadding: 2
                        }
                    }
                }
            }

            QuestionBubble {
                visible: transcript.viewModel !== null && transcript.viewModel.isSending
                anchors.right: parent.right
                maximumWidth: turnsColumn.width
                text: transcript.viewModel ? transcript.viewModel.pendingQuestion : ""
                selectable: false
            }

            BusyIndicator {
                visible: transcript.viewModel !== null && transcript.viewModel.isSending
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
        }
    }
}
