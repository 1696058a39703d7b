import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The editor's footer: its messages and the buttons that cancel, save and test.
Rectangle {
    id: footer

    property ModelEditorModel editor

    function t(key) {
        return Language.table.string(key)
    }

    implicitHeight: column.implicitHeight + 16
    color: Theme.window

    ColumnLayout {
        id: column
        x: 20
        width: footer.width - 40
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: -20
            Layout.rightMargin: -20
            implicitHeight: 1
            color: Theme.cardBorder
        }
        TextEdit {
            objectName: "editorStatus"
            visible: footer.editor.status.length > 0
            Layout.fillWidth: true
            text: footer.editor.status
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            font: QuillfenTypography.caption
            color: Theme.chromeTextPrimary
        }
        Text {
            objectName: "numberHint"
            visible: footer.editor.invalidFields.length > 0
            Layout.fillWidth: true
            text: footer.t("Check the numeric fields in More options.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: "red"
        }
        SettingsCaption {
            text: footer.t("Connection tests send only a test prompt to this service, without clipboard materials.")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            BusyIndicator {
                objectName: "testingIndicator"
                visible: footer.editor.testing
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelEditor"
                text: footer.t("Cancel")
                font: QuillfenTypography.control
                onClicked: footer.editor.cancel()
            }
            AbstractButton {
                id: more
                objectName: "editorMore"
                implicitWidth: 24
                implicitHeight: 24
                enabled: footer.editor.canSave
                activeFocusOnTab: true
                Accessible.name: footer.t("More")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: footer.t("More")
                onClicked: footer.editor.presentMoreMenu(more)
                contentItem: Text {
                    text: SymbolIcons.glyph("ellipsis")
                    font: SymbolIcons.symbolFont(16)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: more.enabled ? Theme.chromeTextSecondary : Theme.chromeTextTertiary
                }
                background: Rectangle {
                    radius: 5
                    color: more.hovered ? Theme.hoverSurface : "transparent"
                    border.color: more.activeFocus ? Theme.selection : "transparent"
                }
            }
            Button {
                id: validate
                objectName: "validateAndSave"
                text: footer.t("Validate & Save")
                font: QuillfenTypography.control
                highlighted: true
                enabled: footer.editor.canSave
                onClicked: footer.editor.test()
                contentItem: Text {
                    text: validate.text
                    font: validate.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.onAccent
                    opacity: validate.enabled ? 1 : 0.6
                }
                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 26
                    radius: 6
                    color: Theme.selection
                    opacity: validate.enabled ? (validate.down ? 0.8 : 1) : 0.5
                }
            }
        }
    }
}
