import QtQuick
import Quillfen

// A tooltip for the item it is put in: after 0.4 s of uninterrupted hover a bubble with `text`
// appears 34 points above the item's top edge, or below it where the window has no room above.
// The bubble lives on the window's content item, so no clipping parent or window edge cuts it.
// Clicks still reach the item and hide the bubble.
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

    // Made only while it shows: a bar holds many tooltips, and an idle bubble would keep its items
    // and their drawing (an image for the corners of each rounded layer) as long as the bar lives.
    Loader {
        active: tooltipState.visible
        sourceComponent: Component {
            Rectangle {
                id: bubble
                objectName: "tooltipBubble"

                readonly property Item host: tooltip.Window.contentItem
                // Worked out when the bubble shows; the window and the item keep still while it does.
                readonly property point place: tooltipState.visible && host
                                                ? tooltipState.bubblePosition(
                                                      tooltip.mapToItem(host, 0, 0, tooltip.width, tooltip.height),
                                                      Qt.size(width, height), Qt.size(host.width, host.height))
                                                : Qt.point(0, 0)

                parent: host ? host : tooltip
                z: 1000
                visible: tooltipState.visible
                x: place.x
                y: place.y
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
    }
}
