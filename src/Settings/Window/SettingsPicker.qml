import QtQuick
import QtQuick.Controls
import Quillfen

// A menu picker over a list of titles; `chosen` carries the user's pick, `current` follows the model.
ComboBox {
    id: picker

    property int current: 0
    property string accessibleName
    signal chosen(int index)

    implicitHeight: 26
    currentIndex: current
    font: QuillfenTypography.control
    Accessible.name: accessibleName
    onActivated: index => {
        currentIndex = Qt.binding(() => picker.current)
        picker.chosen(index)
    }
    // New titles (the language changed) put the box back on its first entry; the choice still stands.
    onModelChanged: currentIndex = Qt.binding(() => picker.current)

    // The choice shown as text. The style's own is a text field, which asks the program holding the clipboard
    // whether it offers text, on the interface thread, each time the box is let go: seconds for one that does
    // not answer, a minute for one that lists 100,000 targets.
    contentItem: Text {
        topPadding: 4
        leftPadding: 4 - picker.padding
        rightPadding: 4 - picker.padding
        bottomPadding: 4
        text: picker.displayText
        font: picker.font
        color: picker.palette.buttonText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    // The entry under the pointer in the accent, as a menu shows it; the stock one drew white text on the
    // light palette colour.
    delegate: ItemDelegate {
        id: entry

        required property int index
        required property var modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 24
        highlighted: picker.highlightedIndex === index
        hoverEnabled: picker.hoverEnabled
        contentItem: Text {
            text: entry.modelData
            font: picker.currentIndex === entry.index ? QuillfenTypography.system(12, Font.DemiBold) : picker.font
            color: entry.highlighted ? Theme.onAccent : Theme.chromeTextPrimary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.selection : "transparent"
            radius: 4
        }
    }
}
