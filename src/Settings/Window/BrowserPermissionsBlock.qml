import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The browser-access block of the General pane: each browser's state and button, the paste row,
// and the buttons to check again or open the desktop's settings. Everything comes from its model.
ColumnLayout {
    id: block

    readonly property BrowserPermissionsBlockModel model: BrowserPermissionsBlockModel {}
    readonly property color granted: "#34C759"

    function t(key) {
        return Language.table.string(key)
    }

    spacing: 12
    Component.onCompleted: model.refresh()

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.cardBorder
    }

    Divider {}

    // A fixed count, so a change of the rows updates the delegates in place instead of remaking
    // them while the layout arranges them.
    Repeater {
        model: 3
        delegate: RowLayout {
            required property int index
            readonly property var modelData: block.model.rows[index]
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: modelData.name
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(13, Font.Medium)
                    color: Theme.chromeTextPrimary
                }
                Text {
                    objectName: "browserState" + index
                    text: modelData.status
                    textFormat: Text.PlainText
                    font: QuillfenTypography.caption
                    color: modelData.allowed ? block.granted : Theme.chromeTextSecondary
                }
            }
            Item {
                Layout.fillWidth: true
            }
            BusyIndicator {
                visible: modelData.authorizing
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
            Button {
                objectName: "browserButton" + index
                text: modelData.button
                font: QuillfenTypography.control
                enabled: modelData.buttonEnabled
                onClicked: block.model.authorize(index)
            }
        }
    }

    SettingsCaption {
        text: block.t("Open a browser, then allow access here. Quillfen reads page titles and URLs only when you open the browser list; the list stays in memory and is not saved or synced.")
    }
    SettingsCaption {
        text: block.t("Chrome, Chromium and Edge private windows are excluded.")
    }

    Divider {}

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: block.t("Paste Selected Links")
                textFormat: Text.PlainText
                font: QuillfenTypography.system(13, Font.Medium)
                color: Theme.chromeTextPrimary
            }
            Text {
                objectName: "pasteState"
                text: block.model.pasteStatus
                textFormat: Text.PlainText
                font: QuillfenTypography.caption
                color: block.model.pasteGranted ? block.granted : Theme.chromeTextSecondary
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "browserPasteSettings"
            text: block.t("Open System Settings")
            font: QuillfenTypography.control
            enabled: !block.model.busy
            onClicked: block.model.openPasteSettings()
        }
    }

    SettingsCaption {
        text: block.t("Pasting links uses the same Direct Paste permission. It never sends the message.")
    }
    Text {
        objectName: "settingsOpenFailed"
        visible: block.model.settingsOpenFailed
        text: block.t("Open System Settings manually, then choose Privacy & Security → Automation or Accessibility.")
        textFormat: Text.PlainText
        font: QuillfenTypography.caption
        color: "orange"
    }

    RowLayout {
        spacing: 16
        Button {
            objectName: "refreshPermissions"
            flat: true
            text: block.t("Refresh Permissions")
            font: QuillfenTypography.control
            palette.buttonText: Theme.selection
            enabled: !block.model.busy
            onClicked: block.model.refresh()
        }
        Button {
            objectName: "automationSettings"
            flat: true
            text: block.t("Automation Settings…")
            font: QuillfenTypography.control
            palette.buttonText: Theme.selection
            enabled: !block.model.busy
            onClicked: block.model.openAutomationSettings()
        }
    }
}
