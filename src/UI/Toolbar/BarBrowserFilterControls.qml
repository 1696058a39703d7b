import QtQuick
import Quillfen

// The browser filter group of the top bar: an explanatory label, the browser filter (known to the
// filter bridge as the source filter) and the refresh button.
Row {
    id: group

    required property BarFilterGroups groups
    required property BarFilterBridge filterBridge
    required property BarToolbarFocus toolbarFocus
    property bool compact: false

    spacing: group.groups.spacing()

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: group.groups.browserElementSize(group.compact).width
        height: group.groups.browserElementSize(group.compact).height
        radius: 7
        color: Theme.fieldBG
        border.width: 1
        border.color: Theme.cardBorder

        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: SymbolIcons.glyph("globe")
                textFormat: Text.PlainText
                font: SymbolIcons.symbolFont(QuillfenTypography.control.pointSize)
                color: Theme.chromeTextSecondary
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                text: {
                    Localization.resolvedLanguage;
                    return Localization.string("Open Web Page");
                }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
            }
        }

        QuillfenTooltip {
            text: {
                Localization.resolvedLanguage;
                return Localization.string("Browser links stay separate from copied content.");
            }
        }
    }

    NativeBarFilterButton {
        anchors.verticalCenter: parent.verticalCenter
        width: group.groups.browserElementSize(group.compact).width
        height: group.groups.browserElementSize(group.compact).height
        field: "source"
        bridge: group.filterBridge
        title: group.groups.browserTitle
        accessibilityLabel: Localization.resolvedLanguage, Localization.string("Browser")
        options: group.groups.browserOptions
        selectedID: group.groups.browserID
        active: group.groups.browserID.length > 0
        onSelected: id => group.groups.selectBrowser(id)
    }

    NativeBarToolbarButton {
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        target: "browserRefresh"
        toolbarFocus: group.toolbarFocus
        symbol: "arrow.clockwise"
        accessibilityLabel: Localization.resolvedLanguage, Localization.string("Refresh")
        help: Localization.resolvedLanguage, Localization.string("Refresh")
        onActivated: group.groups.refreshBrowser()
    }
}
