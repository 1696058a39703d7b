import QtQuick
import Quillfen

// Laid over the clip strip at the strip's visible size. Presses on empty strip space start the
// rubber band; presses on cards go through to the cards. `cardFrames` maps clip identifiers to
// card rectangles in this item's coordinates.
Item {
    id: view

    property var cardFrames: ({})
    readonly property MarqueeSelection selection: marquee

    // The selection menu, at a global position.
    signal showSelectionMenuRequested(point globalPosition)

    MarqueeSelection {
        id: marquee

        cardFrames: view.cardFrames
        bounds: Qt.size(view.width, view.height)
        onShowSelectionMenuRequested: point => view.showSelectionMenuRequested(view.mapToGlobal(point))
    }

    MouseArea {
        id: surface

        objectName: "marqueeSurface"
        anchors.fill: parent
        containmentMask: marquee
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true

        onPressed: mouse => {
            if (mouse.button === Qt.RightButton) {
                marquee.secondaryPress(Qt.point(mouse.x, mouse.y));
                return;
            }
            // Takes the keyboard from the toolbar, as a click into the strip does.
            view.forceActiveFocus(Qt.MouseFocusReason);
            marquee.press(Qt.point(mouse.x, mouse.y), mouse.modifiers);
        }
        onPositionChanged: mouse => marquee.drag(Qt.point(mouse.x, mouse.y))
        onReleased: mouse => {
            if (mouse.button === Qt.LeftButton)
                marquee.release(Qt.point(mouse.x, mouse.y));
        }
        onCanceled: marquee.cancel()
    }

    Rectangle {
        objectName: "marqueeBand"
        visible: marquee.showsBand
        x: marquee.band.x
        y: marquee.band.y
        width: marquee.band.width
        height: marquee.band.height
        color: Qt.rgba(Theme.selection.r, Theme.selection.g, Theme.selection.b, 0.13)

        Rectangle {
            anchors.fill: parent
            anchors.margins: 0.5
            color: "transparent"
            border.width: 1
            border.color: Theme.selection
        }
    }
}
