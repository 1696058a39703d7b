import QtQuick
import QtQuick.Layouts
import Quillfen

// A conversation about the clips the user chose: the materials on the left, the transcript and
// the composer on the right.
Window {
    id: root

    property SecondaryWindowController controller
    property ConversationViewModel viewModel
    property DraftQuestionEditorBridge editorBridge

    function tr(key) {
        return Language.table.string(key);
    }

    width: 1100
    height: 720
    minimumWidth: 880
    minimumHeight: 540
    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.window

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.cardBorder
                opacity: 0.6
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10

                Text {
                    text: root.tr("Ask AI")
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(14, Font.Medium)
                    color: Theme.chromeTextPrimary
                }

                Item {
                    Layout.fillWidth: true
                }

                Item {
                    objectName: "clipboardToggle"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32

                    ClipboardToggleMouseCapture {
                        anchors.fill: parent
                        onCaptured: presented => root.viewModel.recordClipboardPress(presented)
                    }

                    QuillfenIconButton {
                        anchors.fill: parent
                        symbol: "rectangle.stack"
                        Accessible.name: root.tr("Show or hide clipboard")
                        onClicked: root.viewModel.toggleClipboard()

                        QuillfenTooltip {
                            text: root.tr("Show or hide clipboard")
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ConversationMaterials {
                Layout.preferredWidth: 264
                Layout.fillHeight: true
                viewModel: root.viewModel
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Theme.cardBorder
            }

            ConversationWorkspace {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: root.viewModel
                editorBridge: root.editorBridge
            }
        }
    }

    AISharingConsentSheet {
        transientParent: root
        viewModel: root.viewModel
    }

    ConversationMaterialPreview {
        transientParent: root
        viewModel: root.viewModel
    }
}
