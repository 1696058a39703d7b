import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quillfen

// The question editor with the model menu and the send button under it.
Rectangle {
    id: composer

    property ConversationViewModel viewModel
    property DraftQuestionEditorBridge editorBridge

    function tr(key) {
        return Language.table.string(key);
    }

    readonly property bool sending: viewModel !== null && viewModel.isSending

    implicitHeight: 110 + controls.height
    radius: 18
    color: Theme.cardBody
    border.width: 1
    border.color: viewModel && viewModel.inputFocused
                  ? Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.7)
                  : Qt.rgba(Theme.cardBorder.r, Theme.cardBorder.g, Theme.cardBorder.b, 0.8)

    QuillfenShadow {
        color: Qt.rgba(Theme.chromeTextPrimary.r, Theme.chromeTextPrimary.g, Theme.chromeTextPrimary.b, 0.04)
        radius: 18
        cornerRadius: composer.radius
        offsetY: 6
    }

    ScrollView {
        id: editorScroll
        x: 20
        y: 17
        width: composer.width - 40
        height: 110 - 17
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: editor
            objectName: "questionEditor"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            padding: 0
            background: null
            font: QuillfenTypography.system(14)
            color: Theme.chromeTextPrimary
            selectionColor: Theme.selectedTextBackground
            selectedTextColor: Theme.selectedTextForeground
            selectByMouse: true
            placeholderText: composer.tr("Ask anything…")
            placeholderTextColor: Theme.chromeTextTertiary
            Accessible.name: composer.tr("Enter a question")
            cursorDelegate: Rectangle {
                width: 1.5
                color: Theme.selection
                visible: editor.cursorVisible
            }

            onTextChanged: {
                if (composer.viewModel)
                    composer.viewModel.question = text;
            }
            // Reported after the change, not inside it.
            onActiveFocusChanged: {
                const focused = activeFocus;
                Qt.callLater(() => {
                    if (composer.viewModel)
                        composer.viewModel.inputFocused = focused;
                });
            }
            Component.onCompleted: {
                text = composer.viewModel ? composer.viewModel.question : "";
                if (composer.editorBridge)
                    composer.editorBridge.editor = editor;
            }
            Component.onDestruction: {
                if (composer.editorBridge && composer.editorBridge.editor === editor)
                    composer.editorBridge.editor = null;
            }

            Connections {
                target: composer.viewModel
                // A text set by the program is not pushed into a composition in progress.
                function onQuestionChanged() {
                    if (editor.preeditText.length === 0 && editor.text !== composer.viewModel.question) {
                        editor.text = composer.viewModel.question;
                        editor.cursorPosition = editor.length;
                    }
                }
            }
        }
    }

    Row {
        id: controls
        x: 20
        y: 110 + 4
        width: composer.width - 40
        height: 34 + 16
        spacing: 6

        Rectangle {
            anchors.top: parent.top
            anchors.topMargin: 15
            width: 4
            height: 4
            radius: 2
            color: Qt.rgba(Theme.chromeTextTertiary.r, Theme.chromeTextTertiary.g, Theme.chromeTextTertiary.b, 0.6)
        }

        T.AbstractButton {
            id: modelMenu
            objectName: "modelMenu"
            anchors.top: parent.top
            anchors.topMargin: 8
            implicitWidth: modelLabel.implicitWidth + 8
            implicitHeight: 18
            enabled: !composer.sending
            focusPolicy: Qt.NoFocus
            opacity: enabled ? 1 : 0.45
            onClicked: composer.viewModel.presentModelMenu(modelMenu)

            contentItem: Text {
                id: modelLabel
                text: composer.viewModel && composer.viewModel.modelConfigured ? composer.viewModel.modelName
                                                                               : composer.tr("Configure Model")
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: QuillfenTypography.system(11)
                color: Theme.chromeTextTertiary
                verticalAlignment: Text.AlignVCenter
            }

            QuillfenTooltip {
                text: composer.tr("Use model")
            }
        }

        Item {
            width: controls.width - 4 - modelMenu.width - 34 - 3 * controls.spacing
            height: 1
        }

        T.AbstractButton {
            id: sendButton
            objectName: "sendButton"
            width: 34
            height: 34
            enabled: composer.viewModel !== null && composer.viewModel.canPressSend
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            opacity: enabled ? 1 : 0.45
            Accessible.name: composer.sending ? composer.tr("Stop Response") : composer.tr("Send Question")
            onClicked: composer.viewModel.sendOrStop()

            background: Rectangle {
                radius: 17
                color: sendButton.hovered ? Theme.hoverSurface : Theme.pillBG
                border.width: 1
                border.color: Qt.rgba(Theme.cardBorder.r, Theme.cardBorder.g, Theme.cardBorder.b, 0.5)
            }

            contentItem: Text {
                text: SymbolIcons.glyph(composer.sending ? "stop.fill" : "arrow.up")
                font: SymbolIcons.symbolFont(14)
                color: Theme.chromeTextSecondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            QuillfenTooltip {
                text: composer.sending ? composer.tr("Stop Response")
                                       : composer.tr("Send the question and selected materials to your configured model.")
            }
        }
    }
}
