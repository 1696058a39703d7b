import QtQuick
import QtQuick.Controls
import Quillfen

// A borderless button drawn as a link in the accent colour.
AbstractButton {
    id: link

    property color color: Theme.selection

    activeFocusOnTab: true
    padding: 2
    font: QuillfenTypography.control
    Accessible.name: text
    Accessible.role: Accessible.Link
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    contentItem: Text {
        id: label
        text: link.text
        textFormat: Text.PlainText
        font: link.font
        color: link.enabled ? link.color : Theme.chromeTextTertiary
        opacity: link.down ? 0.6 : link.hovered ? 0.8 : 1
    }
}
