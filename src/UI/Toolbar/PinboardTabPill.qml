import QtQuick
import QtQuick.Templates as T
import Quillfen

// One source pill of the pinboard tabs: optional symbol or colour dot, then the title. Filled
// while its source is shown, outlined while the keyboard highlight rests on it.
T.AbstractButton {
    id: pill

    property string title
    property string symbol
    property bool hasDot: false
    property color dotColor: Theme.selection
    property bool selected: false
    property bool focusedLook: false

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 27
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: selected

    contentItem: Item {
        Row {
            id: label

            anchors.centerIn: parent
            spacing: 6

            Text {
                visible: pill.symbol.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: SymbolIcons.glyph(pill.symbol)
                textFormat: Text.PlainText
                font: SymbolIcons.symbolFont(11)
                color: titleText.color
            }

            Rectangle {
                visible: pill.hasDot
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: pill.dotColor
            }

            Text {
                id: titleText

                anchors.verticalCenter: parent.verticalCenter
                text: pill.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: QuillfenTypography.control
                color: pill.selected ? Theme.chromeTextPrimary : Theme.chromeTextSecondary

                Behavior on color {
                    ColorAnimation {
                        duration: 150
                        easing.type: Easing.OutQuad
                    }
                }
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: pill.selected ? Theme.pillSelected : Theme.pillBG
        border.width: 2
        border.color: pill.focusedLook ? Theme.selection : "transparent"

        Behavior on color {
            ColorAnimation {
                duration: 150
                easing.type: Easing.OutQuad
            }
        }
    }
}
