import QtQuick
import Quillfen

// A stand-in for the bar view: the search field, the three filter buttons, More (when asked for)
// and the resize grabber, wired to the controller the way the bar view wires them.
Item {
    id: root

    property BarWindowController controller
    property BarSearchFieldBridge searchBridge
    property BarFilterBridge filterBridge
    property BarToolbarFocus toolbarFocus

    property string searchText: "hello world"
    property bool dateButtonPresent: true
    property bool dateButtonRefuses: false
    property bool moreButtonPresent: false

    NativeBarSearchField {
        objectName: "search"
        x: 20
        y: 40
        width: 200
        height: 24
        bridge: root.searchBridge
        text: root.searchText
        onTextEdited: text => root.searchText = text
        onReturnToClips: root.controller.returnToClips()
    }

    Row {
        x: 240
        y: 40
        spacing: 4

        NativeBarFilterButton {
            objectName: "type"
            field: "type"
            title: "Type"
            bridge: root.filterBridge
        }
        NativeBarFilterButton {
            objectName: "source"
            field: "source"
            title: "Source"
            bridge: root.filterBridge
        }
        Loader {
            active: root.dateButtonPresent
            sourceComponent: NativeBarFilterButton {
                objectName: "date"
                field: "date"
                title: "Date"
                bridge: root.filterBridge
                enabled: !root.dateButtonRefuses
            }
        }
    }

    Loader {
        x: 620
        y: 40
        active: root.moreButtonPresent
        sourceComponent: NativeBarToolbarButton {
            objectName: "more"
            target: "more"
            toolbarFocus: root.toolbarFocus
            symbol: "ellipsis"
        }
    }

    BarResizeHandle {
        objectName: "handle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 42
        height: 14
        accessibilityValue: 352
        onBegin: point => root.controller.beginBarResize(point)
        onChange: point => root.controller.updateBarResize(point)
        onEnd: point => root.controller.endBarResize(point)
        onCancel: root.controller.cancelBarResize()
        onAccessibilityAdjustment: step => root.controller.adjustBarHeight(step)
    }
}
