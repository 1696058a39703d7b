import QtQuick
import QtQuick.Layouts
import Quillfen

// The right column: the logo before the first question, then the transcript; the error line, the
// composer and the preset questions under it.
Rectangle {
    id: workspace

    property ConversationViewModel viewModel
    property DraftQuestionEditorBridge editorBridge

    function tr(key) {
        return Language.table.string(key);
    }

    readonly property bool transcriptShown: viewModel !== null && viewModel.showsTranscript
    readonly property real contentWidth: Math.min(620, width - 72)

    color: Theme.chat

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 36
        spacing: 0

        Item {
            visible: !workspace.transcriptShown
            Layout.fillHeight: true
            Layout.minimumHeight: 36
        }

        QuillfenMark {
            visible: !workspace.transcriptShown
            Layout.preferredWidth: 68
            Layout.preferredHeight: 68
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 28
        }

        ConversationTranscript {
            visible: workspace.transcriptShown
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: workspace.viewModel
            columnWidth: workspace.contentWidth
        }

        PlainTextView {
            objectName: "errorLine"
            visible: text.length > 0
            Layout.preferredWidth: workspace.contentWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
            text: workspace.viewModel ? workspace.viewModel.errorMessage : ""
            font: QuillfenTypography.system(11)
            color: Theme.warning
        }

        ConversationComposer {
            Layout.preferredWidth: workspace.contentWidth
            Layout.alignment: Qt.AlignHCenter
            viewModel: workspace.viewModel
            editorBridge: workspace.editorBridge
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            spacing: 6

            Repeater {
                // Titles looked up by the view model: reading the table takes them anew after a switch.
                model: Language.table && workspace.viewModel ? workspace.viewModel.presets() : []

                QuillfenIconButton {
                    required property var modelData
                    required property int index
                    size: 32
                    symbol: modelData.icon
                    Accessible.name: modelData.title
                    onClicked: workspace.viewModel.choosePreset(index)

                    QuillfenTooltip {
                        text: parent.modelData.tooltip
                    }
                }
            }
        }

        Item {
            visible: !workspace.transcriptShown
            Layout.fillHeight: true
            Layout.minimumHeight: 68
        }

        Item {
            visible: workspace.transcriptShown
            Layout.preferredHeight: 20
        }
    }
}
