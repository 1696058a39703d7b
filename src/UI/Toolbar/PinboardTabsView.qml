import QtQuick
import Quillfen

// The pinboard tabs of the top bar: History, Browser and one pill per pinboard in a row that
// scrolls sideways (wheel, drag, the keyboard's highlight) when it is wider than its slot, then New
// Pinboard, which stays whole at the trailing end however narrow the slot. Give it the slot's width.
// Every decision is `model`'s; choosing a source leaves through selectSourceRequested.
Item {
    id: tabs

    property PinboardTabsModel model
    property BarToolbarFocus toolbarFocus

    signal selectSourceRequested(string source)

    implicitWidth: row.implicitWidth + newPinboard.width + 8
    implicitHeight: 33
    height: 33

    Binding {
        target: tabs.model
        property: "toolbarFocus"
        value: tabs.toolbarFocus
        when: tabs.model !== null
    }

    Connections {
        target: tabs.model

        function onSelectSourceRequested(source) {
            tabs.selectSourceRequested(source);
        }
        function onScrollRequested(index, animated) {
            tabs.scrollTo(index, animated);
        }
    }

    function scrollTo(index, animated) {
        // A pill added a moment ago has no place in the row until the row is laid out.
        row.forceLayout();
        const item = index < pills.count ? pills.itemAt(index) : newPinboard;
        if (!item)
            return;
        const limit = Math.max(0, flick.contentWidth - flick.width);
        const centre = item.x + item.width / 2 - flick.width / 2;
        const wanted = index < pills.count ? centre : limit;
        const x = Math.min(Math.max(wanted, 0), limit);
        scrollAnimation.stop();
        if (animated) {
            scrollAnimation.to = x;
            scrollAnimation.start();
        } else {
            flick.contentX = x;
        }
    }

    BarFocusRegion {
        id: region

        objectName: "pinboardsRegion"
        anchors.fill: parent
        target: "pinboards"
        toolbarFocus: tabs.toolbarFocus
        keyHandler: (key, modifiers, repeated) => tabs.model.handleGroupKey(key, modifiers, repeated, region.Window.window)
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.pillBG
    }

    Flickable {
        id: flick

        x: 3
        width: Math.max(0, parent.width - newPinboard.width - 8)
        height: parent.height
        contentWidth: row.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The wheel scrolls a row too long for its width sideways, as it does the clip strip.
        StripWheelSupport {
            flickable: flick
        }

        NumberAnimation {
            id: scrollAnimation

            target: flick
            property: "contentX"
            duration: 120
            easing.type: Easing.OutQuad
        }

        Row {
            id: row

            y: 3
            spacing: 2

            Repeater {
                id: pills

                model: tabs.model ? tabs.model.tabs : []

                PinboardTabPill {
                    id: pill

                    required property var modelData

                    anchors.verticalCenter: parent.verticalCenter
                    title: modelData.title
                    symbol: modelData.icon
                    hasDot: modelData.hasDot
                    dotColor: modelData.dotColor !== undefined ? modelData.dotColor : Theme.selection
                    selected: tabs.model.selectedSource === modelData.source
                    focusedLook: tabs.model.rowFocused && tabs.model.highlightedSource === modelData.source
                    onClicked: tabs.model.selectSource(modelData.source, null)
                    onDoubleClicked: {
                        if (modelData.hasDot)
                            Qt.callLater(tabs.model.renamePinboard, modelData.pinboardID);
                    }

                    TapHandler {
                        enabled: pill.modelData.hasDot
                        acceptedButtons: Qt.RightButton
                        onTapped: eventPoint => Qt.callLater(tabs.model.showPinboardMenu, pill.modelData.pinboardID,
                                                             pill.mapToGlobal(eventPoint.position))
                    }

                    QuillfenTooltip {
                        visible: pill.modelData.hasDot
                        text: Language.table.string("Double-click or right-click to rename")
                    }
                }
            }
        }
    }

    NativeBarToolbarButton {
        id: newPinboard

        objectName: "newPinboardButton"
        anchors.right: parent.right
        anchors.rightMargin: 3
        anchors.verticalCenter: parent.verticalCenter
        target: "newPinboard"
        toolbarFocus: tabs.toolbarFocus
        symbol: "plus"
        accessibilityLabel: Language.table.string("New Pinboard")
        help: accessibilityLabel
        onActivated: tabs.model.addPinboard()
    }

    Item {
        anchors.fill: parent
        Accessible.ignored: true

        QuillfenTooltip {
            text: Language.table.string("← → Focus · Return/Space Switch · ↓ Clips")
        }
    }
}
