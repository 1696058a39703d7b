import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings page: one scrolling column, at most 480 wide, centred, 24 / 24 / 24 / 28 padding.
ScrollView {
    id: page

    default property alias content: column.data
    // Scrolls so that `item`'s top meets the top of the visible area.
    function scrollTo(item) {
        const y = item.mapToItem(column, 0, 0).y + column.y
        flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
    }

    readonly property Flickable flick: contentItem
    clip: true
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    Item {
        width: page.availableWidth
        implicitHeight: column.implicitHeight + 24 + 28

        ColumnLayout {
            id: column
            y: 24
            width: Math.max(0, Math.min(480, parent.width - 48))
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
        }
    }
}
