import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The field that records one shortcut; a click starts or stops recording, the two small buttons
// restore the default and clear it.
Column {
    id: recorder

    property alias target: recorderModel.target
    readonly property alias recorderModel: recorderModel

    spacing: 5

    ShortcutRecorderModel {
        id: recorderModel
    }

    Rectangle {
        id: field
        objectName: "recorderField"
        anchors.right: parent.right
        width: 180
        height: 28
        radius: 7
        color: recorderModel.recording ? Theme.selectionFill : Theme.pillBG
        border.color: recorderModel.recording || fieldButton.activeFocus ? Theme.selection : Theme.cardBorder
        border.width: recorderModel.recording || fieldButton.activeFocus ? 2 : 1

        readonly property bool controlsVisible: hover.hovered || recorderModel.recording || fieldButton.activeFocus

        HoverHandler {
            id: hover
        }

        AbstractButton {
            id: fieldButton
            anchors.fill: parent
            activeFocusOnTab: true
            Accessible.name: recorderModel.accessibleName
            Accessible.description: recorderModel.displayText
            ToolTip.visible: hovered && !recorderModel.recording
            ToolTip.delay: 600
            ToolTip.text: Language.table.string("Click to record a shortcut.")
            onClicked: recorderModel.toggle(recorder.Window.window)
            onActiveFocusChanged: {
                if (!activeFocus && recorderModel.recording)
                    recorderModel.stop()
            }
            contentItem: Text {
                objectName: "recorderText"
                // Clear of the two small buttons and the field's 6-point inset they sit in.
                leftPadding: 6 + 38
                rightPadding: 6 + 38
                text: recorderModel.displayText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: QuillfenTypography.system(13, Font.Medium)
                // Long chords shrink to 80 % before they are cut off.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: recorderModel.isSet || recorderModel.recording ? Theme.chromeTextPrimary : Theme.chromeTextSecondary
                elide: Text.ElideRight
            }
            background: Item {}
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            opacity: field.controlsVisible ? 1 : 0
            enabled: field.controlsVisible

            Repeater {
                model: [{
                        "symbol": "arrow.uturn.backward",
                        "name": "restore"
                    }, {
                        "symbol": "xmark",
                        "name": "clear"
                    }]
                delegate: AbstractButton {
                    required property var modelData
                    readonly property bool restore: modelData.name === "restore"
                    objectName: modelData.name
                    width: 18
                    height: 22
                    enabled: restore ? recorderModel.canRestore : recorderModel.canClear
                    activeFocusOnTab: true
                    Accessible.name: Language.table.string(
                                          restore ? "Restore Default Shortcut" : "Clear Shortcut")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: restore ? recorderModel.restoreTip : Accessible.name
                    onClicked: restore ? recorderModel.restoreDefault() : recorderModel.clearShortcut()
                    contentItem: Text {
                        text: SymbolIcons.glyph(modelData.symbol)
                        font: SymbolIcons.symbolFont(10)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: parent.enabled ? Theme.chromeTextSecondary : Theme.chromeTextTertiary
                    }
                    background: Item {}
                }
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: !recorderModel.recording
            onTapped: contextMenu.popup()
        }

        Menu {
            id: contextMenu
            MenuItem {
                text: Language.table.string("Restore Default Shortcut")
                enabled: recorderModel.canRestore
                onTriggered: recorderModel.restoreDefault()
            }
            MenuItem {
                text: Language.table.string("Clear Shortcut")
                enabled: recorderModel.canClear
                onTriggered: recorderModel.clearShortcut()
            }
        }
    }

    Text {
        objectName: "recorderMessage"
        anchors.right: parent.right
        width: Math.min(implicitWidth, 260)
        visible: recorderModel.message.length > 0
        text: recorderModel.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        font: QuillfenTypography.caption
        color: Theme.warning
    }
}
