import QtQuick
import Quillfen

// A tooltip for the item it is put in: after 0.4 s of uninterrupted hover a bubble with `text`
// appears 34 points above the item's top edge. Clicks still reach the item and hide the bubble.
Item {
    id: tooltip

    property string text

    anchors.fill: parent

    QuillfenTooltipState {
        id: tooltipState
    }

    QuillfenHoverRegion {
        anchors.fill: parent
        onHoverChanged: inside => tooltipState.hoverChanged(inside)
        // Watched, not taken: the item still gets its click.
        onTapped: tooltipState.tapped()
    }

    Binding {
        target: tooltip.parent
        property: "z"
        value: tooltipState.visible ? 1 : 0
        when: tooltip.parent !== null
    }

    // The tooltip text is the item's accessibility hint.
    Binding {
        target: tooltip.parent
        property: "Accessible.description"
        value: tooltip.text
        when: tooltip.parent !== null
    }

    onVisibleChanged: {
        if (!visible)
            tooltipState.disappeared()
    }
    Component.onDestruction: tooltipState.disappeared()

    Rectangle {
        id: bubble

        visible: tooltipState.visible
        x: Math.round((tooltip.width - width) / 2)
        y: -34
        width: label.implicitWidth + 18
        height: label.implicitHeight + 12
        radius: 6
        color: Theme.cardBody
        border.width: 1
        border.color: Theme.cardBorder

        QuillfenShadow {
            color: Qt.rgba(0, 0, 0, 0.12)
            radius: 6
            cornerRadius: bubble.radius
            offsetY: 2
        }

        Text {
            id: label
            x: 9
            y: 6
            text: tooltip.text
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            font: QuillfenTypography.system(11)
            color: Theme.chromeTextPrimary
        }
    }
}
