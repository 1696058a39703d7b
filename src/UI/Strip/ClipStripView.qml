import QtQuick
import Quillfen

// The middle band of the Paste Bar: one horizontally scrolling row of clip cards, in the store's
// order, or the empty state. It returns to its start whenever the bar is presented and follows the
// keyboard selection just far enough to keep the selected card in view.
Item {
    id: strip

    readonly property ClipStripModel stripModel: clips
    readonly property ListView listView: row
    // Clip identifier (upper-case UUID) → rect of every card in view, in the strip's coordinates.
    property var cardFrames: ({})
    // Drawn over the whole strip, e.g. the marquee selection; an item with a `cardFrames` property
    // gets the strip's bound to it, so presses on cards can pass through to them.
    property Component marqueeOverlay: null

    readonly property int cardWidth: 232
    readonly property int cardHeight: 208
    readonly property int leadingPadding: 20
    readonly property int trailingPadding: 20
    readonly property int topPadding: 16
    readonly property int bottomPadding: 24

    signal pasteRequested(string clipID)
    signal contextMenuRequested(string clipID, point scenePosition)

    ClipStripModel {
        id: clips
        viewportWidth: strip.width
        cardFrames: strip.cardFrames
        following: strip.Window.window ? strip.Window.window.visible : true
        onScrollToStartRequested: animated => strip.scroll(animated, () => row.positionViewAtBeginning())
        onScrollToEndRequested: strip.scroll(true, () => row.positionViewAtEnd())
        onScrollToCardRequested: index => strip.scroll(true, () => row.positionViewAtIndex(index, ListView.Contain))
    }

    // Moves the row where `position` puts it, gliding there when animated.
    function scroll(animated, position) {
        scrollAnimation.stop();
        const from = row.contentX;
        position();
        const to = row.contentX;
        if (animated && to !== from) {
            row.contentX = from;
            scrollAnimation.from = from;
            scrollAnimation.to = to;
            scrollAnimation.start();
        }
        updateFrames();
    }

    function updateFrames() {
        const frames = {};
        const cells = row.contentItem.children;
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i];
            if (cell.clipID === undefined || cell.leaving || !cell.visible)
                continue;
            const frame = cell.mapToItem(strip, 0, 0, cell.width, cell.height);
            if (frame.x + frame.width > 0 && frame.x < strip.width)
                frames[cell.clipID] = Qt.rect(frame.x, frame.y, frame.width, frame.height);
        }
        cardFrames = frames;
    }

    function scheduleFrames() {
        Qt.callLater(updateFrames);
    }

    onWidthChanged: scheduleFrames()
    onHeightChanged: scheduleFrames()
    Component.onCompleted: {
        row.positionViewAtBeginning();
        scheduleFrames();
    }

    NumberAnimation {
        id: scrollAnimation
        target: row
        property: "contentX"
        duration: 160
        easing.type: Easing.OutQuad
    }

    ListView {
        id: row

        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        cacheBuffer: 2 * (strip.cardWidth + spacing)
        boundsBehavior: Flickable.StopAtBounds
        // The store's selection, not the view's current item, decides what is selected and seen.
        currentIndex: -1
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false

        // Vertical wheel motion scrolls the row sideways.
        StripWheelSupport {
            flickable: row
        }
        model: clips

        header: Item {
            width: strip.leadingPadding
            height: 1
        }
        footer: Item {
            width: strip.trailingPadding
            height: 1
        }

        onContentXChanged: strip.scheduleFrames()
        onCountChanged: strip.scheduleFrames()
        onMovementStarted: scrollAnimation.stop()

        delegate: Item {
            id: cell

            required property string clipID
            required property int index
            required property bool selected
            required property int revision
            property bool leaving: false

            width: strip.cardWidth
            height: strip.cardHeight
            y: strip.topPadding + Math.max(0, (row.height - strip.topPadding - strip.bottomPadding - height) / 2)
            z: selected ? 2 : 1

            ListView.onRemove: leaving = true
            onXChanged: strip.scheduleFrames()

            ClipCardView {
                anchors.fill: parent
                clipID: cell.clipID
                index: cell.index
                selected: cell.selected
                itemRevision: cell.revision
                colorTheme: clips.colorTheme
                accentHex: clips.accentHex
                quickPasteModifier: clips.quickPasteModifier
                onPasteRequested: strip.pasteRequested(cell.clipID)
                onContextMenuRequested: (id, position) => strip.contextMenuRequested(id, position)
            }
        }

        add: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "scale"
                    from: 0.92
                    to: 1
                    duration: 340
                    easing.type: Easing.OutBack
                    easing.overshoot: 0.6
                }
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 340
                    easing.type: Easing.OutQuad
                }
            }
        }

        remove: Transition {
            NumberAnimation {
                property: "opacity"
                to: 0
                duration: 200
                easing.type: Easing.OutQuad
            }
        }

        displaced: Transition {
            NumberAnimation {
                properties: "x,y"
                duration: 340
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
            // An insertion cut short by another change must not leave its card shrunk or faded.
            NumberAnimation {
                properties: "opacity,scale"
                to: 1
                duration: 120
            }
        }

        move: Transition {
            NumberAnimation {
                properties: "x,y"
                duration: 340
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
        }
    }

    Loader {
        id: marquee
        anchors.fill: parent
        active: strip.marqueeOverlay !== null
        sourceComponent: strip.marqueeOverlay
        onLoaded: {
            if (item.hasOwnProperty("cardFrames"))
                item.cardFrames = Qt.binding(() => strip.cardFrames);
        }
    }

    ClipStripEmptyState {
        anchors.centerIn: parent
        visible: clips.emptyStateVisible
        symbol: clips.emptySymbol
        message: clips.emptyMessage
        showsClearFilters: clips.showsClearFilters
        onClearFiltersRequested: clips.clearFilters()
    }
}
