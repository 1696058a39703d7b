import QtQuick
import Quillfen

// The Browser section of the Paste Bar: the open web pages of the shelf as a row of cards, or why
// there is none. It reads the browsers when it comes into view with the shelf closed and ends the
// shelf when it leaves the view.
Item {
    id: root

    property BrowserShelfModel shelf
    property int colorTheme: 0
    property string accentHex: ""

    signal pasteRequested(string pageID)
    signal contextMenuRequested(string pageID, point globalPosition)
    signal permissionsRequested

    onVisibleChanged: {
        if (!root.shelf)
            return;
        if (visible && !root.shelf.isSessionOpen)
            root.shelf.refresh();
        else if (!visible)
            root.shelf.end();
    }

    ListView {
        id: row

        objectName: "browserPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: 20
        rightMargin: 20
        topMargin: 16
        bottomMargin: 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.shelf ? root.shelf.pageModel : null
        highlightFollowsCurrentItem: false

        delegate: pageCard

        // Vertical wheel motion scrolls the row sideways.
        StripWheelSupport {
            flickable: row
        }
    }

    Connections {
        target: root.shelf

        function onFocusedIDChanged() {
            if (root.shelf.focusedRow >= 0)
                row.positionViewAtIndex(root.shelf.focusedRow, ListView.Center);
        }

        function onQueryChanged() {
            row.positionViewAtBeginning();
        }

        function onBrowserFilterChanged() {
            row.positionViewAtBeginning();
        }
    }

    Column {
        objectName: "browserEmptyState"
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10
        visible: root.shelf && root.shelf.pageCount === 0

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && root.shelf.isLoading
            text: SymbolIcons.glyph("arrow.clockwise")
            font: SymbolIcons.symbolFont(16)
            color: Theme.chromeTextSecondary
            RotationAnimation on rotation {
                running: root.shelf && root.shelf.isLoading && root.visible
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && root.shelf.isLoading
            text: Language.table.string("Reading Open Web Pages…")
            textFormat: Text.PlainText
            font: QuillfenTypography.body
            color: Theme.chromeTextSecondary
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && !root.shelf.isLoading
            text: root.shelf ? SymbolIcons.glyph(root.shelf.emptySymbol) : ""
            font: SymbolIcons.symbolFont(34)
            color: Theme.chromeTextTertiary
            Accessible.ignored: true
        }

        Text {
            objectName: "browserEmptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && !root.shelf.isLoading
            // The shelf looks its texts up itself: reading the table takes them anew after a switch.
            text: root.shelf && Language.table ? root.shelf.emptyTitle : ""
            // Read out by screen readers: the section's only content when no page is open.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            font: QuillfenTypography.body
            color: Theme.chromeTextSecondary
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && !root.shelf.isLoading && root.shelf.query.length === 0
            text: root.shelf && Language.table ? root.shelf.emptyHint : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }

        BarFooterButton {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shelf && !root.shelf.isLoading && root.shelf.query.length === 0
            title: Language.table.string("Browser Permissions")
            onClicked: root.permissionsRequested()
        }
    }

    Component {
        id: pageCard

        BrowserPageCard {
            required property string pageID
            required property string browser
            required property string browserName
            required property string bundleID
            required property string icon
            required property string title
            required property string url
            required property bool selected

            page: ({
                    "id": pageID,
                    "browser": browser,
                    "browserName": browserName,
                    "bundleID": bundleID,
                    "icon": icon,
                    "title": title,
                    "url": url,
                    "selected": selected
                })
            height: 208
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            colors: Theme.cardColorsFor(bundleID, root.colorTheme, root.accentHex, Theme.dark)
            onClicked: modifiers => {
                if (modifiers & Qt.ControlModifier)
                    root.shelf.toggle(pageID);
                else if (modifiers & Qt.ShiftModifier)
                    root.shelf.select(pageID, true);
                else
                    root.pasteRequested(pageID);
            }
            onContextMenuRequested: position => root.contextMenuRequested(pageID, position)
        }
    }
}
