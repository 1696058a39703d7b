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

    // Texts show whole while the bar has room; the top bar gives the group its width.
    readonly property real elementWidth: group.groups.browserElementSize(group.compact).width
    readonly property real standardWidth: 2 * elementWidth + 32 + 2 * spacing
    readonly property real wantedWidth: Math.max(label.wantedWidth, elementWidth)
                                        + Math.max(browserFilter.wantedWidth, elementWidth) + 32 + 2 * spacing

    function fitted(wanted) {
        return group.groups.fittedWidth(elementWidth, wanted, standardWidth, wantedWidth, group.width);
    }

    Rectangle {
        id: label

        readonly property real wantedWidth: Math.ceil(globe.implicitWidth + labelText.implicitWidth) + 4 + 20 + 1

        objectName: "openWebPageLabel"
        anchors.verticalCenter: parent.verticalCenter
        width: group.fitted(label.wantedWidth)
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
                id: globe

                anchors.verticalCenter: parent.verticalCenter
                text: SymbolIcons.glyph("globe")
                textFormat: Text.PlainText
                font: SymbolIcons.symbolFont(QuillfenTypography.control.pointSize)
                color: Theme.chromeTextSecondary
            }

            Text {
                id: labelText

                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                text: Language.table.string("Open Web Page")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
            }
        }

        // Cut short only when the bar has no more room; then the tooltip leads with the whole label.
        QuillfenTooltip {
            text: {
                const help = Language.table.string("Browser links stay separate from copied content.");
                return labelText.truncated ? labelText.text + "\n" + help : help;
            }
        }
    }

    NativeBarFilterButton {
        id: browserFilter

        anchors.verticalCenter: parent.verticalCenter
        width: group.fitted(browserFilter.wantedWidth)
        height: group.groups.browserElementSize(group.compact).height
        field: "source"
        bridge: group.filterBridge
        title: group.groups.browserTitle
        accessibilityLabel: Language.table.string("Browser")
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
        accessibilityLabel: Language.table.string("Refresh")
        help: Language.table.string("Refresh")
        onActivated: group.groups.refreshBrowser()
    }
}
