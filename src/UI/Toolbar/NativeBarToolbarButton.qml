import QtQuick
import Quillfen

// An icon button of the bar's toolbar: a rounded surface with `symbol`, outlined in the selection
// colour while it holds the keyboard. Tooltip `help`; pressing emits `activated`.
BarToolbarButton {
    id: button

    property string accessibilityLabel
    property string help

    implicitWidth: side
    implicitHeight: side

    Accessible.role: Accessible.Button
    Accessible.name: accessibilityLabel
    Accessible.onPressAction: button.press()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 7
        color: button.target === "newPinboard" ? Theme.pillBG : Theme.cardBody
        border.width: button.activeFocus ? 2 : 1
        border.color: button.activeFocus ? Theme.selection : Theme.cardBorder
    }

    Text {
        anchors.centerIn: parent
        text: SymbolIcons.glyph(button.symbol)
        textFormat: Text.PlainText
        font: SymbolIcons.symbolFont(button.glyphPointSize)
        color: Theme.chromeTextSecondary
    }

    QuillfenTooltip {
        text: button.help
    }
}
