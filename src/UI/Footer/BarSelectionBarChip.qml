import QtQuick
import Quillfen

// One chip of the selection bar: the clip's two-digit position and its title, cut at the end.
Rectangle {
    id: chip

    property string number
    property string title
    property real maximumWidth: 150

    implicitWidth: Math.min(numberText.implicitWidth + 5 + titleText.implicitWidth + 16, maximumWidth)
    implicitHeight: 25
    height: 25
    radius: 6
    color: Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.07)

    Text {
        id: numberText

        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: chip.number
        textFormat: Text.PlainText
        font: QuillfenTypography.caption
        color: Theme.selection
    }

    Text {
        id: titleText

        anchors.left: numberText.right
        anchors.leftMargin: 5
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: chip.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: QuillfenTypography.caption
        color: Theme.chromeTextSecondary
    }

    QuillfenTooltip {
        text: chip.title
    }
}
