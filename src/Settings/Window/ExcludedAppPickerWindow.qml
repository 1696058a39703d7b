import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// "Add App…": the installed applications with their icons, narrowed by the search field. The keys
// work from the field: Up and Down choose, Return adds, Escape closes.
Window {
    id: window

    property ExcludedAppPickerModel picker
    property SecondaryWindowController controller

    function t(key) {
        return Language.table.string(key)
    }

    function handleKey(event) {
        if (event.key === Qt.Key_Escape) {
            window.controller.close()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            window.picker.addCurrent()
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            window.picker.moveSelection(event.key === Qt.Key_Down ? 1 : -1)
        } else if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            const page = Math.max(1, Math.floor(apps.height / 44) - 1)
            window.picker.moveSelection(event.key === Qt.Key_PageDown ? page : -page)
        } else {
            return
        }
        event.accepted = true
    }

    width: 440
    height: 480
    minimumWidth: 340
    minimumHeight: 300
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.chat
    palette.window: Theme.chat
    palette.base: Theme.cardBody
    palette.button: Theme.pillBG
    palette.mid: Theme.cardBorder
    palette.active.buttonText: Theme.chromeTextPrimary
    palette.inactive.buttonText: Theme.chromeTextPrimary
    palette.disabled.buttonText: Theme.chromeTextTertiary
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.onAccent

    onActiveChanged: {
        if (active)
            search.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 10
        // Escape wherever the keyboard is, as no control takes it.
        Keys.onEscapePressed: window.controller.close()

        SettingsCaption {
            text: window.t("Quillfen will ignore copied content from the apps you choose.")
        }

        TextField {
            id: search
            objectName: "appSearch"
            Layout.fillWidth: true
            placeholderText: window.t("Search Applications")
            placeholderTextColor: Theme.chromeTextTertiary
            color: Theme.chromeTextPrimary
            selectionColor: Theme.selectedTextBackground
            selectedTextColor: Theme.selectedTextForeground
            font: QuillfenTypography.system(13, Font.Normal)
            text: window.picker.searchText
            Accessible.name: placeholderText
            onTextEdited: window.picker.searchText = text
            Keys.onPressed: event => {
                if (!search.inputMethodComposing)
                    window.handleKey(event)
            }
            background: Rectangle {
                radius: 6
                color: Theme.cardBody
                border.color: search.activeFocus ? Theme.selection : Theme.cardBorder
                border.width: search.activeFocus ? 2 : 1
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.cardBody
            border.color: Theme.cardBorder
            radius: 6

            ListView {
                id: apps
                objectName: "apps"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: window.picker
                currentIndex: window.picker.currentRow
                highlightFollowsCurrentItem: false
                boundsBehavior: Flickable.StopAtBounds
                Accessible.name: window.t("Applications")
                ScrollBar.vertical: ScrollBar {}
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

                delegate: Item {
                    id: row

                    required property int index
                    required property string appId
                    required property string name
                    required property string icon
                    required property bool hasIcon
                    required property bool excluded
                    readonly property bool current: ListView.isCurrentItem

                    objectName: "app-" + appId
                    width: apps.width
                    height: 44
                    Accessible.role: Accessible.ListItem
                    Accessible.name: excluded ? name + ", " + window.t("Excluded") : name
                    Accessible.selected: current

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: 6
                        visible: row.current
                        color: Theme.selectionFill
                        border.color: Theme.selection
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10
                        // Already on the list: shown, faded, with its mark.
                        opacity: row.excluded ? 0.55 : 1

                        Image {
                            visible: row.hasIcon
                            source: row.hasIcon ? row.icon : ""
                            sourceSize: Qt.size(28 * Screen.devicePixelRatio, 28 * Screen.devicePixelRatio)
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            smooth: true
                        }
                        Text {
                            visible: !row.hasIcon
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: SymbolIcons.glyph("app.dashed")
                            font: SymbolIcons.symbolFont(22)
                            color: Theme.chromeTextTertiary
                            Accessible.ignored: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: QuillfenTypography.system(13, Font.Medium)
                                color: Theme.chromeTextPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.appId
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font: QuillfenTypography.system(10, Font.Normal)
                                color: Theme.chromeTextSecondary
                            }
                        }
                        Text {
                            objectName: "excludedMark"
                            visible: row.excluded
                            text: SymbolIcons.glyph("checkmark") + " " + window.t("Excluded")
                            textFormat: Text.PlainText
                            font: QuillfenTypography.caption
                            color: Theme.chromeTextSecondary
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: window.picker.currentRow = row.index
                        onDoubleClicked: window.picker.addRow(row.index)
                    }
                }
            }

            Text {
                objectName: "emptyText"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: text.length > 0
                text: window.picker.emptyText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            BusyIndicator {
                anchors.centerIn: parent
                implicitWidth: 24
                implicitHeight: 24
                running: window.picker.loading && apps.count === 0
                visible: running
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "pickerDone"
                text: window.t("Done")
                font: QuillfenTypography.control
                focusPolicy: Qt.NoFocus
                onClicked: window.controller.close()
            }
            Button {
                id: add
                objectName: "pickerAdd"
                text: window.t("Add")
                font: QuillfenTypography.control
                focusPolicy: Qt.NoFocus
                enabled: window.picker.canAdd
                onClicked: window.picker.addCurrent()
                contentItem: Text {
                    text: add.text
                    font: add.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.onAccent
                    opacity: add.enabled ? 1 : 0.6
                }
                background: Rectangle {
                    implicitWidth: 72
                    implicitHeight: 26
                    radius: 6
                    color: Theme.selection
                    opacity: add.enabled ? (add.down ? 0.8 : 1) : 0.5
                }
            }
        }
    }
}
