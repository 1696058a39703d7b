pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow under a rounded rectangle of the parent's size: layers of low opacity that grow
// outwards by `radius`, so the darkness falls off towards the edge.
Item {
    id: shadow

    property color color: Qt.rgba(0, 0, 0, 0.12)
    property real radius: 6
    property real cornerRadius: 6
    property real offsetX: 0
    property real offsetY: 0
    readonly property int layers: Math.max(1, Math.round(radius))

    anchors.fill: parent
    anchors.leftMargin: offsetX
    anchors.rightMargin: -offsetX
    anchors.topMargin: offsetY
    anchors.bottomMargin: -offsetY
    z: -1

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.radius / shadow.layers
            x: -spread
            y: -spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.cornerRadius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a / shadow.layers)
        }
    }
}
