import QtQuick
import QtQuick.Layouts
import Quillfen

// The footer's row while two or more clips are multi-selected: the count with its menu of
// actions, chips for the first two clips, Clear Selection, Paste in Sequence and Ask AI.
RowLayout {
    id: row

    property BarSelectionBarModel model
    property Component shortcutHelpButton

    spacing: 10

    Row {
        objectName: "selectionCount"
        Layout.alignment: Qt.AlignVCenter
        Layout.minimumWidth: implicitWidth
        spacing: 5

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: SymbolIcons.glyph("checkmark.circle.fill")
            textFormat: Text.PlainText
            font: SymbolIcons.symbolFont(12)
            color: Theme.selection
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.model ? row.model.countText : ""
            textFormat: Text.PlainText
            font: QuillfenTypography.control
            color: Theme.selection
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: eventPoint => row.model.showActions(parent.mapToGlobal(eventPoint.position))
        }
    }

    Item {
        objectName: "selectionChips"
        visible: row.model && row.model.showsChips
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: chipRow.implicitWidth
        Layout.maximumWidth: Math.min(chipRow.implicitWidth, row.model ? row.model.chipsWidth : 0)
        Layout.preferredHeight: 25
        clip: true

        Row {
            id: chipRow

            spacing: 6

            Repeater {
                model: row.model ? row.model.chips : []

                BarSelectionBarChip {
                    required property var modelData

                    number: modelData.number
                    title: modelData.title
                    maximumWidth: row.model.chipWidth
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 4
    }

    BarFooterButton {
        objectName: "clearSelection"
        Layout.minimumWidth: implicitWidth
        title: row.model && row.model.clearSelectionShowsTitle ? row.model.clearSelectionTitle : ""
        symbol: row.model && row.model.clearSelectionShowsTitle ? "" : "xmark"
        implicitWidth: title.length > 0 ? labelWidth : 22
        implicitHeight: 26
        Accessible.name: row.model ? row.model.clearSelectionTitle : ""
        onClicked: row.model.clearSelection()

        QuillfenTooltip {
            text: row.model ? row.model.clearSelectionTitle : ""
        }
    }

    BarFooterButton {
        objectName: "pasteInSequence"
        kind: "secondary"
        Layout.minimumWidth: implicitWidth
        title: row.model ? row.model.pasteInSequenceTitle : ""
        symbol: "text.line.first.and.arrowtriangle.forward"
        onClicked: row.model.pasteInSequence()
    }

    BarFooterButton {
        objectName: "askAI"
        kind: "primary"
        Layout.minimumWidth: implicitWidth
        title: row.model ? row.model.askAITitle : ""
        symbol: "sparkles"
        onClicked: row.model.askAI()
    }

    Loader {
        Layout.alignment: Qt.AlignVCenter
        sourceComponent: row.shortcutHelpButton
    }
}
