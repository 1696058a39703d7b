import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The paste-queue window: progress, the next clip and the queue's buttons. Its flags and place are
// set by its controller.
Window {
    id: window

    property PasteQueueViewModel queue

    title: Language.table.string("Quillfen Paste Queue")
    width: 410
    height: 158

    component QueueButton: QuillfenIconButton {
        id: button
        property string tip
        size: 26
        glyphSize: 13
        Accessible.name: tip
        QuillfenTooltip {
            text: button.tip
        }
    }

    component TextButton: Text {
        id: label
        signal clicked
        property bool primary: false
        font: QuillfenTypography.system(11, primary ? Font.DemiBold : Font.Normal)
        color: !enabled ? Theme.chromeTextTertiary : primary ? Theme.selection : Theme.chromeTextPrimary
        Accessible.role: Accessible.Button
        Accessible.name: text
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            enabled: label.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: label.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Compositing.active ? 14 : 0
        color: Theme.panelTint
        border.width: 1
        border.color: Theme.cardBorder
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: SymbolIcons.glyph("text.line.first.and.arrowtriangle.forward")
                font: SymbolIcons.symbolFont(12)
                color: Theme.chromeTextPrimary
            }
            Text {
                objectName: "progress"
                text: window.queue ? window.queue.progressText : ""
                font: QuillfenTypography.system(12, Font.DemiBold)
                color: Theme.chromeTextPrimary
            }
            Item { Layout.fillWidth: true }
            QueueButton {
                objectName: "endQueue"
                symbol: "xmark"
                tip: Language.table.string("End Queue")
                onClicked: window.queue.endQueue()
            }
        }

        Text {
            objectName: "current"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            text: window.queue ? window.queue.currentText : ""
            textFormat: Text.PlainText
            font: QuillfenTypography.system(13)
            color: Theme.chromeTextPrimary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            QueueButton {
                objectName: "previous"
                symbol: "backward.end"
                enabled: window.queue && window.queue.canGoBack
                tip: Language.table.string("Return to the previous item. Text already pasted stays in the other app.")
                Accessible.name: Language.table.string("Previous Queue Item")
                onClicked: window.queue.goBack()
            }
            QueueButton {
                objectName: "reverse"
                symbol: "arrow.up.arrow.down"
                enabled: window.queue && window.queue.canAdvance
                tip: Language.table.string("Reverse Remaining Items")
                onClicked: window.queue.reverse()
            }
            TextButton {
                objectName: "skip"
                text: Language.table.string("Skip")
                enabled: window.queue && window.queue.canAdvance
                onClicked: window.queue.skip()
            }
            Item { Layout.fillWidth: true }
            TextButton {
                objectName: "pasteNext"
                primary: true
                text: Language.table.string("Paste Next")
                enabled: window.queue && window.queue.canAdvance
                onClicked: window.queue.pasteNext()
            }
        }

        Text {
            visible: text.length > 0
            text: window.queue ? window.queue.shortcutHint : ""
            font: QuillfenTypography.system(10)
            color: Theme.chromeTextSecondary
        }
    }
}
