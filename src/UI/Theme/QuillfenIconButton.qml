import QtQuick
import QtQuick.Templates as T
import Quillfen

// A square icon button: `symbol` centred on a rounded surface that lights up under the pointer
// and while pressed. `bordered` gives it a resting fill and an outline.
T.AbstractButton {
    id: control

    property real size: 32
    property bool bordered: false
    property string symbol: ""
    property real glyphSize: 14
    property color glyphColor: Theme.chromeTextSecondary

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: QuillfenIconButtonStyle.opacity(enabled)

    contentItem: Text {
        text: SymbolIcons.glyph(control.symbol)
        textFormat: Text.PlainText
        font: SymbolIcons.symbolFont(control.glyphSize)
        color: control.glyphColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: control.size
        implicitHeight: control.size
        radius: 8
        color: QuillfenIconButtonStyle.fillColor(control.hovered, control.pressed, control.bordered, Theme.dark)
        border.width: control.bordered ? 1 : 0
        border.color: Theme.cardBorder
    }
}
