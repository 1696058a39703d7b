import QtQuick
import Quillfen

// A question as the user wrote it, on a rounded pill, as wide as its text needs.
Rectangle {
    id: bubble

    property alias text: label.text
    property real maximumWidth: 620
    property bool selectable: true

    width: Math.min(maximumWidth, measure.implicitWidth + 24)
    height: label.implicitHeight + 24
    radius: 12
    color: Theme.pillBG

    Text {
        id: measure
        visible: false
        text: label.text
        textFormat: Text.PlainText
        font: label.font
    }

    PlainTextView {
        id: label
        x: 12
        y: 12
        width: bubble.width - 24
        font: QuillfenTypography.body
        selectByMouse: bubble.selectable
        activeFocusOnPress: bubble.selectable
    }
}
