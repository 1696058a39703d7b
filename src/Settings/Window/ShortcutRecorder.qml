import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The field that records one shortcut; a click starts or stops recording, the two small buttons
// restore the default and clear it.
ColumnLayout {
    id: recorder

    property alias target: model.target
    readonly property alias model: model

    spacing: 5

    ShortcutRecorderModel {
        id: model
    }

    Rectangle {
        id: field
        objectName: "recorderField"
        Layout.alignment: Qt.AlignRight
        implicitWidth: 180
        implicitHeight: 28
        radius: 7
        color: model.recording ? Theme.selectionFill : Theme.pillBG
        border.color: model.recording || fieldButton.activeFocus ? Theme.selection : Theme.cardBorder
        border.width: model.recording || fieldButton.activeFocus ? 2 : 1

        readonly property bool controlsVisible: hover.hovered || model.recording || fieldButton.activeFocus

        HoverHandler {
            id: hover
        }

        AbstractButton {
            id: fieldButton
            anchors.fill: parent
            activeFocusOnTab: true
            Accessible.name: model.accessibleName
            Accessible.description: model.displayText
            ToolTip.visible: hovered && !model.recording
            ToolTip.delay: 600
            ToolTip.text: (Localization.resolvedLanguage, Localization.string("Click to record a shortcut."))
            onClicked: model.toggle(recorder.Window.window)
            onActiveFocusChanged: {
                if (!activeFocus && model.recording)
                    model.stop()
            }
            contentItem: Text {
                leftPadding: 38
                rightPadding: 38
                text: model.displayText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: 10
                font: QuillfenTypography.system(13, Font.Medium)
                color: model.isSet || model.recording ? Theme.chromeTextPrimary : Theme.chromeTextSecondary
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
                    enabled: restore ? model.canRestore : model.canClear
                    activeFocusOnTab: true
                    Accessible.name: (Localization.resolvedLanguage, Localization.string(
                                          restore ? "Restore Default Shortcut" : "Clear Shortcut"))
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: restore ? model.restoreTip : Accessible.name
                    onClicked: restore ? model.restoreDefault() : model.clearShortcut()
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
            enabled: !model.recording
            onTapped: contextMenu.popup()
        }

        Menu {
            id: contextMenu
            MenuItem {
                text: (Localization.resolvedLanguage, Localization.string("Restore Default Shortcut"))
                enabled: model.canRestore
                onTriggered: model.restoreDefault()
            }
            MenuItem {
                text: (Localization.resolvedLanguage, Localization.string("Clear Shortcut"))
                enabled: model.canClear
                onTriggered: model.clearShortcut()
            }
        }
    }

    Text {
        objectName: "recorderMessage"
        Layout.alignment: Qt.AlignRight
        Layout.maximumWidth: 260
        visible: model.message.length > 0
        text: model.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        font: QuillfenTypography.caption
        color: Theme.warning
    }
}
