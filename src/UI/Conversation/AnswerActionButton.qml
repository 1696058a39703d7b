import QtQuick
import QtQuick.Templates as T
import Quillfen

// A borderless small button: a symbol beside its label.
T.AbstractButton {
    id: button

    property string symbol
    property string label
    property string tooltip

    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 6
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        radius: 5
        color: button.hovered && button.enabled ? Theme.hoverSurface : "transparent"
    }

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: SymbolIcons.glyph(button.symbol)
                font: SymbolIcons.symbolFont(11)
                color: Theme.chromeTextSecondary
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                textFormat: Text.PlainText
                font: QuillfenTypography.system(11)
                color: Theme.chromeTextSecondary
            }
        }
    }

    QuillfenTooltip {
        text: button.tooltip
    }
}
