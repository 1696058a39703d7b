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

    readonly property BarViewModel viewModel: barModel

    // Not named "model": inside the pinboard tabs that name is the tabs' own model.
    BarViewModel {
        id: barModel
    }

    BarFilterGroups {
        id: filterGroups

        browserID: barModel.browserShelf.browserFilter
        onBrowserSelected: id => barModel.browserShelf.browserFilter = id
        onRefreshRequested: barModel.browserShelf.refresh()
    }

    PinboardTabsModel {
        id: tabsModel
    }

    BarFooterModel {
        id: footerModel

        width: root.width
        filterBridge: root.filterBridge
        toolbarFocus: root.toolbarFocus
        browserPageCount: barModel.browserShelf.pageCount
        browserSelectedCount: barModel.browserShelf.selectedCount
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
            browser: barModel.browser
            hasUndoableDeletion: barModel.hasUndoableDeletion
            iCloudSync: barModel.iCloudSync
            searchText: barModel.searchText
            pinboardNames: barModel.pinboardNames
            pinboardTabs: Component {
                PinboardTabsView {
                    width: topBar.layout.pinboardTabsWidth
                    model: tabsModel
                    toolbarFocus: root.toolbarFocus
                    onSelectSourceRequested: source => barModel.selectSource(source)
                }
            }

            onSyncToggled: barModel.toggleICloudSync()
            onUndoRequested: barModel.undo()
            onMoreRequested: anchor => barModel.presentMoreMenu(anchor)
            onSearchTextEdited: text => barModel.updateSearchText(text)
            onSearchEditingChanged: editing => barModel.setSearchEditing(editing)
            onSearchSubmitted: barModel.submitSearch()
            onSearchCancelled: barModel.cancelSearchOrHide()
            onSearchTabbed: backwards => barModel.searchTabbed(backwards)
            onReturnToClips: barModel.returnToClips()
            onSearchCleared: barModel.clearSearch()
        }

        Item {
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ClipStripView {
                id: strip

                objectName: "clipStrip"
                anchors.fill: parent
                visible: !barModel.browser
                onPasteRequested: clipID => barModel.pasteClip(clipID)
                onContextMenuRequested: (clipID, position) => {
                    const card = strip.cardFrames[clipID];
                    const at = card ? strip.mapToGlobal(card.x, card.y) : Qt.point(0, 0);
                    barModel.showCardMenu(clipID, root.mapToGlobal(position),
                                          card ? Qt.rect(at.x, at.y, card.width, card.height) : Qt.rect(0, 0, 0, 0));
                }
                marqueeOverlay: Component {
                    MarqueeSelectionView {
                        onShowSelectionMenuRequested: position => barModel.showSelectionMenu(position)
                    }
                }
            }

            BrowserPagesStrip {
                objectName: "browserStrip"
                anchors.fill: parent
                shelf: barModel.browserShelf
                visible: barModel.browser
                colorTheme: strip.stripModel.colorTheme
                accentHex: strip.stripModel.accentHex
                onPasteRequested: pageID => barModel.pasteBrowserPage(pageID)
                onContextMenuRequested: (pageID, position) => barModel.showBrowserPageMenu(pageID, position)
                onPermissionsRequested: barModel.showBrowserSettings()
            }
        }

        BarFooterView {
            objectName: "footer"
            Layout.fillWidth: true
            model: footerModel
            permissionHint: PastePermissionBarHint {}
            onPasteItemsRequested: clipIDs => root.viewModel.pasteItems(clipIDs)
            onStartSelectionPasteQueueRequested: root.viewModel.startSelectionPasteQueue()
            onAskAISelectionRequested: root.viewModel.askAISelection()
            onShowBrowserSettingsRequested: root.viewModel.showBrowserSettings()
            onCopyBrowserPagesRequested: root.viewModel.copySelectedBrowserPages()
            onPasteBrowserPagesRequested: root.viewModel.pasteSelectedBrowserPages()
            onClearBrowserSelectionRequested: barModel.browserShelf.clearSelection()
            shortcutHelpButton: Component {
                ShortcutHelpButton {
                    id: help
                    onClicked: barModel.presentShortcutHelp(help)
                }
            }
        }
    }

    BarResizeHandle {
        objectName: "resizeHandle"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: 42
        height: 14
        visible: barModel.showResizeHandle
        enabled: barModel.showResizeHandle
        accessibilityValue: barModel.barHeight
        onBegin: point => barModel.beginResize(point)
        onChange: point => barModel.updateResize(point)
        onEnd: point => barModel.endResize(point)
        onCancel: barModel.cancelResize()
        onAccessibilityAdjustment: step => barModel.adjustHeight(step)
    }

    // While a modal window holds the program the bar takes no click: it is washed out so it does
    // not look usable.
    Rectangle {
        objectName: "modalScrim"
        anchors.fill: parent
        radius: base.radius
        color: Theme.window
        opacity: 0.6
        visible: root.controller ? root.controller.blockedByModal : false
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
