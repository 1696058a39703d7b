import QtQuick
import QtQuick.Templates as T
import Quillfen

// A push button of a dialog; the prominent one is filled with the accent.
T.AbstractButton {
    id: button

    property bool prominent: false

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 10
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: 6
        color: button.prominent ? Theme.selection : (button.hovered ? Theme.hoverSurface : Theme.pillBG)
        opacity: button.pressed ? 0.85 : 1
        border.width: button.prominent ? 0 : 1
        border.color: Theme.cardBorder
    }

    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        font: QuillfenTypography.system(12, Font.Medium)
        color: button.prominent ? Theme.onAccent : Theme.chromeTextPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
