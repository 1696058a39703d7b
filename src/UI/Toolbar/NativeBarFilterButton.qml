import QtQuick
import Quillfen

// A filter button of the bar's toolbar: its title and a chevron on a rounded surface, highlighted
// while the filter is set and outlined while it holds the keyboard. The button opens its menu.
BarFilterButton {
    id: button

    property string accessibilityLabel
    readonly property color textColor: active ? Theme.selection : Theme.chromeTextPrimary

    // The width that shows the whole title.
    readonly property real wantedWidth: Math.ceil(titleText.implicitWidth) + 30

    implicitWidth: wantedWidth
    implicitHeight: 30

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: accessibilityLabel
    Accessible.onPressAction: button.presentMenu()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 7
        color: button.active ? Theme.selectionFill : Theme.cardBody
        border.width: button.activeFocus ? 2 : 1
        border.color: button.activeFocus ? Theme.selection : Theme.cardBorder
    }

    Text {
        id: titleText

        x: 9
        y: (button.height - 16) / 2
        width: Math.max(0, button.width - 29)
        height: 16
        verticalAlignment: Text.AlignVCenter
        text: button.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: QuillfenTypography.system(12)
        color: button.textColor
    }

    // The downward chevron, 6 points wide and 3 high, 9 points from the right edge.
    Canvas {
        id: chevron

        x: button.width - 16
        y: button.height / 2 - 3
        width: 8
        height: 5
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = button.textColor;
            context.lineWidth = 1.2;
            context.beginPath();
            context.moveTo(1, 1);
            context.lineTo(4, 4);
            context.lineTo(7, 1);
            context.stroke();
        }

        Connections {
            target: button
            function onTextColorChanged() {
                chevron.requestPaint();
            }
        }
    }

    QuillfenTooltip {
        text: button.title
    }
}
