import QtQuick
import QtQuick.Layouts
import Quillfen

// The "Paste" section of the General pane: whether direct paste can post keystrokes, the button,
// and the steps while it cannot. The host frames it with the section title `title`; it needs
// nothing else from the host. Checks again every second and when the program becomes active.
ColumnLayout {
    id: section

    readonly property string title: Language.table.string("Paste")
    property bool showingMissingApp: false
    readonly property PastePermissionSettingsState permission: PastePermissionSettingsState {
        onBecameGranted: section.showingMissingApp = false
    }

    spacing: 10

    Component.onCompleted: permission.refresh()

    Timer {
        interval: 1000
        repeat: true
        running: section.visible
        onTriggered: section.permission.refresh()
    }

    Connections {
        target: Qt.application

        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                section.permission.refresh();
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Row {
                spacing: 8

                Text {
                    text: Language.table.string("Direct Paste")
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(13, Font.Medium)
                    color: Theme.chromeTextPrimary
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: SymbolIcons.glyph(section.permission.statusSymbol)
                        textFormat: Text.PlainText
                        font: SymbolIcons.symbolFont(11)
                        color: statusLabel.color
                    }

                    Text {
                        id: statusLabel

                        objectName: "statusLabel"
                        text: section.permission.statusLabel
                        textFormat: Text.PlainText
                        font: QuillfenTypography.caption
                        color: section.permission.isGranted ? "#34C759" : Theme.chromeTextSecondary
                    }
                }
            }

            Text {
                objectName: "statusDescription"
                Layout.fillWidth: true
                text: section.permission.statusDescription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
        }

        BarFooterButton {
            objectName: "permissionButton"
            Layout.alignment: Qt.AlignVCenter
            kind: "primary"
            title: section.permission.buttonTitle
            symbol: section.permission.canOpenSettings ? "arrow.up.forward" : "arrow.clockwise"
            onClicked: section.permission.openSystemSettings()

            QuillfenTooltip {
                text: Language.table.string("System Settings → Privacy & Security → Accessibility")
            }
        }
    }

    ColumnLayout {
        objectName: "lowerPart"
        visible: section.permission.showsLowerPart
        Layout.fillWidth: true
        spacing: 6

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.cardBorder
        }

        Text {
            Layout.fillWidth: true
            text: Language.table.string("System Settings → Privacy & Security → Accessibility")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }

        Text {
            visible: section.permission.showsSteps
            Layout.fillWidth: true
            text: Language.table.string("Find Quillfen and turn on its switch.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.body
            color: Theme.chromeTextPrimary
        }

        Text {
            visible: section.permission.showsSteps
            Layout.fillWidth: true
            text: Language.table.string("Return to Quillfen to check. If the status stays unchanged, quit and reopen it.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }

        Text {
            objectName: "openFailed"
            visible: section.permission.settingsOpenFailed
            Layout.fillWidth: true
            text: Language.table.string("Open System Settings manually, then follow the path above.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.warning
        }

        ColumnLayout {
            objectName: "disclosure"
            visible: section.permission.showsDisclosure
            Layout.fillWidth: true
            spacing: 4

            BarFooterButton {
                title: Language.table.string("Quillfen is not listed?")
                symbol: section.showingMissingApp ? "chevron.down" : "chevron.right"
                onClicked: section.showingMissingApp = !section.showingMissingApp
            }

            Text {
                visible: section.showingMissingApp
                Layout.fillWidth: true
                text: Language.table.string("Click + to add this copy of Quillfen, then turn on its switch.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
        }
    }
}
