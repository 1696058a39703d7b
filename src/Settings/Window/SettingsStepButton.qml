import QtQuick
import QtQuick.Controls
import Quillfen

// One half of a stepper: a small square button with a symbol.
AbstractButton {
    id: button

    property string symbol

    implicitWidth: 22
    implicitHeight: 22
    activeFocusOnTab: true
    background: Rectangle {
        radius: 5
        color: button.down ? Theme.selectionFill : Theme.pillBG
        border.color: button.activeFocus ? Theme.selection : Theme.cardBorder
        border.width: button.activeFocus ? 2 : 0.5
    }
    contentItem: Text {
        text: SymbolIcons.glyph(button.symbol)
        font: SymbolIcons.symbolFont(11)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.enabled ? Theme.chromeTextPrimary : Theme.chromeTextTertiary
    }
}
