import QtQuick
import QtQuick.Layouts
import Quillfen

// The Paste Bar's root view: the top bar, the clip strip (or the browser pages), the footer and
// the resize grabber, on the panel's tinted, rounded background. Every command goes through the
// view model to the application controller.
Item {
    id: root

    property QtObject controller
    property BarSearchFieldBridge searchBridge
    property BarFilterBridge filterBridge
    property BarToolbarFocus toolbarFocus

    readonly property BarViewModel viewModel: model

    BarViewModel {
        id: model
    }

    BarFilterGroups {
        id: filterGroups
    }

    PinboardTabsModel {
        id: tabsModel
    }

    BarFooterModel {
        id: footerModel

        width: root.width
        filterBridge: root.filterBridge
        toolbarFocus: root.toolbarFocus
    }

    Rectangle {
        id: base

        anchors.fill: parent
        // Without a compositor the window's transparent corners would show black.
        radius: Compositing.active ? 22 : 0
        color: Theme.panelTint
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BarTopBarView {
            id: topBar

            objectName: "topBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 61
            searchBridge: root.searchBridge
            filterBridge: root.filterBridge
            toolbarFocus: root.toolbarFocus
            filterGroups: filterGroups
            browser: model.browser
            hasUndoableDeletion: model.hasUndoableDeletion
            iCloudSync: model.iCloudSync
            searchText: model.searchText
            pinboardNames: model.pinboardNames
            pinboardTabs: Component {
                PinboardTabsView {
                    width: topBar.layout.pinboardTabsWidth
                    model: tabsModel
                    toolbarFocus: root.toolbarFocus
                    onSelectSourceRequested: source => model.selectSource(source)
                }
            }

            onSyncToggled: model.toggleICloudSync()
            onUndoRequested: model.undo()
            onMoreRequested: anchor => model.presentMoreMenu(anchor)
            onSearchTextEdited: text => model.updateSearchText(text)
            onSearchEditingChanged: editing => model.setSearchEditing(editing)
            onSearchSubmitted: model.submitSearch()
            onSearchCancelled: model.cancelSearchOrHide()
            onSearchTabbed: backwards => model.searchTabbed(backwards)
            onReturnToClips: model.returnToClips()
            onSearchCleared: model.clearSearch()
        }

        Item {
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ClipStripView {
                id: strip

                objectName: "clipStrip"
                anchors.fill: parent
                visible: !model.browser
                onPasteRequested: clipID => model.pasteClip(clipID)
                marqueeOverlay: Component {
                    MarqueeSelectionView {
                        onShowSelectionMenuRequested: position => model.showSelectionMenu(position)
                    }
                }
            }

            BrowserPagesStrip {
                anchors.fill: parent
                shelf: model.browserShelf
                visible: model.browser
            }
        }

        BarFooterView {
            objectName: "footer"
            Layout.fillWidth: true
            model: footerModel
            onPasteItemsRequested: clipIDs => root.viewModel.pasteItems(clipIDs)
            onStartSelectionPasteQueueRequested: root.viewModel.startSelectionPasteQueue()
            onAskAISelectionRequested: root.viewModel.askAISelection()
        }
    }

    BarResizeHandle {
        objectName: "resizeHandle"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: 42
        height: 14
        visible: model.showResizeHandle
        enabled: model.showResizeHandle
        accessibilityValue: model.barHeight
        onBegin: point => model.beginResize(point)
        onChange: point => model.updateResize(point)
        onEnd: point => model.endResize(point)
        onCancel: model.cancelResize()
        onAccessibilityAdjustment: step => model.adjustHeight(step)
    }

    // The border sits over everything, inside the edge.
    Rectangle {
        anchors.fill: parent
        radius: base.radius
        color: "transparent"
        border.width: 1
        border.color: Theme.cardBorder
    }
}
