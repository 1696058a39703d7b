import QtQuick
import QtQuick.Layouts
import Quillfen

// The bar's top bar: brand, sync button, pinboard tabs, search box, filters, undo and More. The
// widths and which pieces show come from BarLayout; every action leaves through a signal, which
// the bar's owner connects to the application and bar window controllers.
Item {
    id: root

    property BarSearchFieldBridge searchBridge
    property BarFilterBridge filterBridge
    property BarToolbarFocus toolbarFocus
    property BarFilterGroups filterGroups

    property bool browser: false
    property bool hasUndoableDeletion: false
    property bool iCloudSync: false
    property string searchText
    property var pinboardNames: []
    // The pinboard tabs; laid out in the width the layout allots them.
    property Component pinboardTabs

    readonly property BarLayout layout: barLayout

    signal syncToggled
    signal undoRequested
    signal moreRequested(Item anchor)
    signal searchTextEdited(string text)
    signal searchEditingChanged(bool editing)
    signal searchSubmitted
    signal searchCancelled
    signal searchTabbed(bool backwards)
    signal returnToClips
    signal searchCleared

    implicitHeight: 61
    height: 61

    BarLayout {
        id: barLayout

        width: root.width
        browser: root.browser
        hasUndoableDeletion: root.hasUndoableDeletion
        iCloudSync: root.iCloudSync
        // The tabs' own width once they exist: text measured apart from the scene can come out
        // narrower than drawn (hinting at other scales, a fallback font for a symbol).
        pinboardTabsContentWidth: tabsLoader.item ? tabsLoader.item.implicitWidth
                                                  : (Localization.resolvedLanguage,
                                                     barLayout.tabsContentWidth(root.pinboardNames))
        filterGroupContentWidth: filtersLoader.item ? filtersLoader.item.wantedWidth : 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: barLayout.padding
        anchors.rightMargin: barLayout.padding
        spacing: barLayout.spacing

        Row {
            objectName: "brand"
            Layout.preferredWidth: barLayout.brandWidth
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            clip: true

            QuillfenMark {
                width: 25
                height: 25
            }

            Text {
                objectName: "brandName"
                anchors.verticalCenter: parent.verticalCenter
                visible: barLayout.showBrandName
                text: "Quillfen"
                textFormat: Text.PlainText
                font: QuillfenTypography.system(15, Font.Medium)
                color: Theme.chromeTextPrimary
            }
        }

        QuillfenIconButton {
            objectName: "syncButton"
            visible: barLayout.showSync
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            size: 32
            bordered: true
            symbol: "checkmark.icloud.fill"
            glyphSize: 15
            glyphColor: Theme.selection
            Accessible.name: Language.table.string("iCloud sync on")
            onClicked: root.syncToggled()

            QuillfenTooltip {
                text: Language.table.string("iCloud sync on")
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 20
            color: Theme.cardBorder
        }

        Item {
            objectName: "pinboardTabsSlot"
            Layout.preferredWidth: barLayout.pinboardTabsWidth
            Layout.fillHeight: true
            clip: true

            Loader {
                id: tabsLoader

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.pinboardTabs
            }
        }

        Rectangle {
            objectName: "searchBox"
            Layout.preferredWidth: barLayout.searchBoxWidth
            Layout.preferredHeight: 32
            radius: 8
            color: Theme.fieldBG
            border.width: root.toolbarFocus && root.toolbarFocus.focusedTarget === "search" ? 2 : 1
            border.color: root.toolbarFocus && root.toolbarFocus.focusedTarget === "search" ? Theme.selection
                                                                                              : Theme.cardBorder

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                spacing: 6

                Text {
                    text: SymbolIcons.glyph("magnifyingglass")
                    textFormat: Text.PlainText
                    font: SymbolIcons.symbolFont(12)
                    color: Theme.chromeTextSecondary
                    Accessible.ignored: true
                }

                NativeBarSearchField {
                    Layout.fillWidth: true
                    text: root.searchText
                    bridge: root.searchBridge
                    accessibilityLabel: Language.table.string(root.browser ? "Search page titles or links"
                                                                          : "Search Clipboard")
                    onTextEdited: text => root.searchTextEdited(text)
                    onBegan: root.searchEditingChanged(true)
                    onEnded: root.searchEditingChanged(false)
                    onSubmitted: root.searchSubmitted()
                    onCancelled: root.searchCancelled()
                    onTabbed: backwards => root.searchTabbed(backwards)
                    onReturnToClips: root.returnToClips()
                }

                QuillfenIconButton {
                    objectName: "clearSearch"
                    visible: root.searchText.length > 0
                    size: 16
                    glyphSize: 12
                    symbol: "xmark.circle.fill"
                    Accessible.name: Language.table.string("Clear Search")
                    onClicked: root.searchCleared()

                    QuillfenTooltip {
                        text: Language.table.string("Clear Search")
                    }
                }

                Text {
                    objectName: "searchHint"
                    visible: root.searchText.length === 0
                    text: Language.table.string("⌘ F")
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(10, Font.Normal, true)
                    color: Theme.chromeTextTertiary
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }

        Loader {
            id: filtersLoader

            objectName: "filters"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: barLayout.filterGroupWidth
            Layout.preferredHeight: 32
            sourceComponent: root.browser ? browserFilters : clipFilters
        }

        QuillfenIconButton {
            objectName: "undoButton"
            visible: barLayout.showUndo
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            size: 32
            bordered: true
            symbol: "arrow.uturn.backward"
            Accessible.name: Language.table.string("Undo last deletion")
            onClicked: root.undoRequested()

            QuillfenTooltip {
                text: Language.table.string("Undo the last deletion (⌘Z), available for 5 minutes")
            }
        }

        NativeBarToolbarButton {
            id: moreButton

            objectName: "moreButton"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            target: "more"
            toolbarFocus: root.toolbarFocus
            symbol: "ellipsis"
            accessibilityLabel: Language.table.string("More")
            help: Language.table.string("More") + " · ↩"
            onActivated: root.moreRequested(moreButton)
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.cardBorder
        opacity: 0.6
    }

    Component {
        id: clipFilters

        BarFilterControls {
            groups: root.filterGroups
            filterBridge: root.filterBridge
            compact: barLayout.filtersCompact
        }
    }

    Component {
        id: browserFilters

        BarBrowserFilterControls {
            groups: root.filterGroups
            filterBridge: root.filterBridge
            toolbarFocus: root.toolbarFocus
            compact: barLayout.filtersCompact
        }
    }
}
