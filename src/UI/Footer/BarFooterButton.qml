import QtQuick
import QtQuick.Templates as T
import Quillfen

// A footer button: "plain" (text or symbol without chrome), "secondary" (card-coloured capsule
// with a border) or "primary" (selection-coloured capsule). Never narrower than its content.
T.AbstractButton {
    id: control

    property string kind: "plain"
    property string title
    property string symbol
    property font labelFont: QuillfenTypography.caption

    readonly property bool chrome: kind !== "plain"
    readonly property color labelColor: kind === "primary" ? Theme.onAccent : Theme.chromeTextSecondary
    readonly property real labelWidth: label.implicitWidth

    implicitWidth: label.implicitWidth + (chrome ? 2 * (kind === "primary" ? 11 : 10) : 0)
    implicitHeight: chrome ? 28 : label.implicitHeight
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? (pressed ? 0.7 : 1) : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: title

    contentItem: Item {
        Row {
            id: label

            anchors.centerIn: parent
            spacing: 5

            Text {
                visible: control.symbol.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: SymbolIcons.glyph(control.symbol)
                textFormat: Text.PlainText
                font: SymbolIcons.symbolFont(control.labelFont.pixelSize > 0 ? control.labelFont.pixelSize : 11)
                color: control.labelColor
            }

            Text {
                visible: control.title.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: control.title
                textFormat: Text.PlainText
                font: control.labelFont
                color: control.labelColor
            }
        }
    }

    background: Rectangle {
        visible: control.chrome
        radius: 7
        color: control.kind === "primary" ? Theme.selection : Theme.cardBody
        border.width: control.kind === "secondary" ? 1 : 0
        border.color: Theme.cardBorder
    }
}
