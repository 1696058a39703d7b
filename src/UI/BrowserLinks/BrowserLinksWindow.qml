import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The Browser Links panel: search, one status line per browser, the open pages, the buttons and
// the privacy note. Its flags and place are set by its controller; every decision is the panel's.
Window {
    id: window

    property BrowserLinkPanelModel panel
    property SecondaryWindowController controller
    property bool wasActive: false

    function t(key) {
        return Language.table.string(key)
    }

    width: 620
    height: 500
    color: Theme.window

    onActiveChanged: {
        if (active) {
            wasActive = true
            panel.tookKey()
            search.forceActiveFocus()
        } else if (wasActive) {
            wasActive = false
            panel.resignedKey()
        }
    }
    onVisibleChanged: {
        if (!visible)
            wasActive = false
    }

    function handleKey(event) {
        if (event.key === Qt.Key_Escape) {
            panel.cancel()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            panel.insertSelection()
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            panel.moveSelection(event.key === Qt.Key_Down ? 1 : -1)
            pageList.positionViewAtIndex(panel.currentRow, ListView.Contain)
        } else {
            return
        }
        event.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        // Esc wherever the keyboard is, as no control takes it.
        Keys.onEscapePressed: window.panel.cancel()
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 10

        TextField {
            id: search
            objectName: "search"
            Layout.fillWidth: true
            placeholderText: window.t("Search page titles or links")
            placeholderTextColor: Theme.chromeTextTertiary
            color: Theme.chromeTextPrimary
            selectionColor: Theme.selectedTextBackground
            selectedTextColor: Theme.selectedTextForeground
            font: QuillfenTypography.system(13, Font.Normal)
            enabled: !window.panel.isPasting
            text: window.panel.searchText
            Accessible.name: placeholderText
            onTextEdited: window.panel.searchText = text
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

        // A fixed count, so new statuses update the lines in place.
        Repeater {
            model: 3
            delegate: RowLayout {
                required property int index
                readonly property var modelData: window.panel.browsers[index]
                Layout.fillWidth: true
                Text {
                    objectName: "browserStatus" + index
                    Layout.fillWidth: true
                    text: modelData.label
                    // Read out by screen readers, as the browser's state is told nowhere else.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(12, Font.Normal)
                    color: Theme.chromeTextSecondary
                }
                Button {
                    visible: modelData.showSettings
                    enabled: !window.panel.isPasting
                    text: window.t("Browser Settings…")
                    font: QuillfenTypography.control
                    onClicked: window.panel.openSettings()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 130
            color: Theme.cardBody
            border.color: pageList.activeFocus ? Theme.selection : Theme.cardBorder
            radius: 4

            ListView {
                id: pageList
                objectName: "pages"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: window.panel.pageModel
                activeFocusOnTab: true
                currentIndex: window.panel.currentRow
                Accessible.name: window.t("Open web pages")
                ScrollBar.vertical: ScrollBar {}
                Keys.onPressed: event => {
                    if ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_A) {
                        window.panel.selectAll()
                        event.accepted = true
                    } else {
                        window.handleKey(event)
                    }
                }
                delegate: Item {
                    id: row
                    required property int index
                    required property string pageTitle
                    required property string url
                    required property string browserName
                    required property bool selected
                    width: pageList.width
                    height: 53

                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 3
                        anchors.rightMargin: 3
                        anchors.topMargin: 2
                        anchors.bottomMargin: 2
                        radius: 6
                        visible: row.selected
                        color: Theme.selectionFill
                        border.color: Theme.selection
                    }
                    ColumnLayout {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 3
                        Text {
                            Layout.fillWidth: true
                            text: row.pageTitle.length > 0 ? row.pageTitle : row.url
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: QuillfenTypography.system(13, Font.Medium)
                            color: row.selected ? Theme.selectedTextForeground : Theme.chromeTextPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: window.t("Open Web Page") + " · " + row.browserName + " · " + row.url
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: QuillfenTypography.system(11, Font.Normal)
                            color: row.selected ? Theme.selectedTextForeground : Theme.chromeTextSecondary
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: mouse => window.panel.clickRow(row.index, mouse.modifiers)
                        onDoubleClicked: window.panel.insertSelection()
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                implicitWidth: 16
                implicitHeight: 16
                running: window.panel.isReading
                visible: running
            }
            Text {
                objectName: "message"
                Layout.fillWidth: true
                text: window.panel.message
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: QuillfenTypography.system(12, Font.Normal)
                color: Theme.chromeTextSecondary
            }
        }

        RowLayout {
            spacing: 8
            Button {
                objectName: "pasteButton"
                text: window.t("Paste Selected Links")
                font: QuillfenTypography.control
                enabled: window.panel.canPaste
                opacity: enabled ? 1 : 0.5
                palette.button: Theme.selection
                palette.buttonText: Theme.onAccent
                onClicked: window.panel.insertSelection()
            }
            Button {
                objectName: "copyButton"
                text: window.t("Copy Links")
                font: QuillfenTypography.control
                enabled: window.panel.canCopy
                onClicked: window.panel.copySelection()
            }
            Button {
                objectName: "refreshButton"
                text: window.t("Refresh")
                font: QuillfenTypography.control
                enabled: !window.panel.isPasting
                onClicked: window.panel.refresh()
            }
            Button {
                objectName: "cancelButton"
                text: window.t("Cancel")
                font: QuillfenTypography.control
                onClicked: window.panel.cancel()
            }
        }

        Text {
            Layout.fillWidth: true
            text: window.t("Only selected links are pasted. Messages are never sent. Chrome, Chromium and Edge private windows are excluded.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.system(11, Font.Normal)
            color: Theme.chromeTextTertiary
        }
    }
}
