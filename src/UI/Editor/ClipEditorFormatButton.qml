import QtQuick
import QtQuick.Templates as T
import Quillfen

// A toolbar button of the clip editor: a symbol that is tinted and filled while its format is on
// or mixed (`formatState` 1 or 2), lights up under the pointer and while pressed, and shows a ring
// while it holds the keyboard.
T.AbstractButton {
    id: control

    property string symbol
    property int formatState: 0
    property string tooltip

    readonly property bool active: formatState !== 0

    implicitWidth: 32
    implicitHeight: 32
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.checkable: true
    Accessible.checked: active

    contentItem: Text {
        text: SymbolIcons.glyph(control.symbol)
        textFormat: Text.PlainText
        font: SymbolIcons.symbolFont(15)
        color: control.active ? Theme.selection : Theme.chromeTextSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 7
        color: control.active ? Theme.selectionFill
               : (control.hovered || control.pressed) ? Theme.hoverSurface : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.selection
    }

    QuillfenTooltip {
        text: control.tooltip
    }
}
