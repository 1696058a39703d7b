import QtQuick
import Quillfen

// The grabber at the top edge of the bar. Dragging it vertically resizes the bar; Esc, the window
// losing the keyboard or the grabber leaving its window cancel the drag. Every point it reports is
// a global screen position. While it holds the keyboard the bar's key handling leaves keys alone,
// so Esc reaches it.
Item {
    id: handle

    // The bar's height for assistive technology; undefined for none.
    property var accessibilityValue

    // The marker the bar controller looks for on the item that holds the keyboard.
    readonly property bool barResizeHandleResponder: true
    property bool isTrackingDrag: false
    // The slider value read by assistive technology.
    readonly property var value: accessibilityValue

    property Item previousFocusItem: null

    signal begin(point screenPoint)
    signal change(point screenPoint)
    signal end(point screenPoint)
    signal cancel
    signal accessibilityAdjustment(real step)

    function finishTracking() {
        isTrackingDrag = false;
        if (handle.activeFocus) {
            // Give the keyboard back to whoever had it before the drag, or to no one.
            if (previousFocusItem)
                previousFocusItem.forceActiveFocus();
            if (handle.activeFocus)
                handle.focus = false;
        }
        previousFocusItem = null;
    }

    // The pointer on the screen as the window system reported it with the event; mapping the item's
    // point reads the window's position, which the drag moves before the window system has.
    function pointerOnScreen(mouse) {
        const window = handle.Window.window;
        return window && window.pointerPosition ? window.pointerPosition() : grab.mapToGlobal(mouse.x, mouse.y);
    }

    function cancelTracking() {
        if (!isTrackingDrag)
            return;
        finishTracking();
        handle.cancel();
    }

    implicitWidth: 42
    implicitHeight: 14

    Accessible.role: Accessible.Slider
    Accessible.name: Language.table.string("Resize Paste Bar")
    Accessible.description: Language.table.string("Drag vertically, or increment and decrement in ten-point steps.")
    Accessible.onIncreaseAction: handle.accessibilityAdjustment(10)
    Accessible.onDecreaseAction: handle.accessibilityAdjustment(-10)

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape && handle.isTrackingDrag) {
            handle.cancelTracking();
            event.accepted = true;
        } else {
            event.accepted = false;
        }
    }

    Window.onActiveChanged: {
        if (!Window.active)
            handle.cancelTracking();
    }
    Window.onWindowChanged: handle.cancelTracking()

    Rectangle {
        x: Math.round(handle.width / 2 - 21)
        y: Math.round(handle.height / 2 - 2)
        width: 42
        height: 4
        radius: 2
        color: Qt.rgba(Theme.chromeTextSecondary.r, Theme.chromeTextSecondary.g, Theme.chromeTextSecondary.b, 0.55)
    }

    MouseArea {
        id: grab

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeVerCursor
        preventStealing: true

        onPressed: mouse => {
            if (handle.isTrackingDrag)
                return;
            handle.isTrackingDrag = true;
            handle.previousFocusItem = handle.Window.activeFocusItem;
            handle.forceActiveFocus();
            handle.begin(handle.pointerOnScreen(mouse));
        }
        onPositionChanged: mouse => {
            if (handle.isTrackingDrag)
                handle.change(handle.pointerOnScreen(mouse));
        }
        onReleased: mouse => {
            if (!handle.isTrackingDrag)
                return;
            const point = handle.pointerOnScreen(mouse);
            handle.finishTracking();
            handle.end(point);
        }
        onCanceled: handle.cancelTracking()
    }
}
